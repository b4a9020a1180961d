// Runs the real executable for API tests: a fresh data folder, a free
// loopback port, no window; and a storage adapter over its HTTP API with
// the interface the client's stock and pricing code is written against.

import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const ROOT = resolve(import.meta.dirname, '../..');
export const BIN = process.env.VANTOREL_BIN || join(ROOT, 'build', 'vantorel');

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the executable on a temporary data folder and waits until it
 * answers `/api/ping`. `stop()` ends it and removes the folder.
 */
export async function startServer() {
  const dir = await mkdtemp(join(tmpdir(), 'vantorel-api-'));
  const port = await freePort();
  const proc = spawn(BIN, ['-data', dir, '-port', String(port), '-nowindow'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  proc.stderr.on('data', (b) => { log += b; });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    if (proc.exitCode !== null) throw new Error(`vantorel exited (${proc.exitCode}):\n${log}`);
    try {
      const r = await fetch(`${base}/api/ping`);
      if (r.ok) break;
    } catch {
      // not listening yet
    }
    if (i > 200) throw new Error(`vantorel did not answer on port ${port}:\n${log}`);
    await sleep(50);
  }
  return {
    base,
    dir,
    log: () => log,
    async stop() {
      if (proc.exitCode === null) {
        const exited = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        await Promise.race([exited, sleep(3000)]);
        if (proc.exitCode === null) proc.kill('SIGKILL');
      }
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/** Calls `/api/<path>`: POST with a JSON body, GET without; throws the error reply with its status. */
export async function call(base, path, body, token = '') {
  const r = await fetch(`${base}/api/${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Token': token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await r.json().catch(() => ({}));
  if (!r.ok) throw Object.assign(new Error(reply.message || `Error ${r.status}`), { status: r.status, code: reply.error });
  return reply;
}

/** Makes the first owner; returns its id and a login token. */
export async function setupOwner(base, name = 'Owner', pin = '4321') {
  const { token, me } = await call(base, 'setup', { name, pin });
  return { id: me.id, token, pin };
}

/** One more login (another counter) of an existing user. */
export async function login(base, id, pin) {
  return (await call(base, 'login', { id, pin })).token;
}

/** The storage interface over the HTTP API, for one login. */
export function apiStore(base, token) {
  return {
    async get(c, i) {
      const r = await call(base, `doc?c=${encodeURIComponent(c)}&i=${encodeURIComponent(i)}`, undefined, token);
      return r.exists ? { ...r.doc, id: i } : null;
    },
    put: (c, i, d) => call(base, 'put', { c, i, d }, token),
    patch: (c, i, d) => call(base, 'patch', { c, i, d }, token),
    remove: (c, i) => call(base, 'del', { c, i }, token),
    query: (c, q = {}) => call(base, 'query', { c, ...q }, token),
    nextCounter: async (k) => (await call(base, 'counter', { k }, token)).n,
    inc: async (c, i, f, n) => (await call(base, 'inc', { c, i, f, n }, token)).v,
  };
}
