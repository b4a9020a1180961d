// Shared by the browser tests: the real program on a free port with a
// fresh data folder, and Debian's chromium through playwright-core.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const EXE = process.env.VANTOREL_EXE || join(process.env.VANTOREL_BUILD_DIR || join(ROOT, 'build'), 'vantorel');

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.unref();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {any} */ (s.address());
      s.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Starts the program; resolves when /api/ping answers.
 * @param {{dataDir?: string, port?: number, env?: Record<string, string>}} [o] env: added to this process's environment
 */
export async function startServer({ dataDir, port, env } = {}) {
  const data = dataDir ?? mkdtempSync(join(tmpdir(), 'vantorel-bt-'));
  const p = port ?? (await freePort());
  const proc = spawn(EXE, ['-data', data, '-port', String(p), '-nowindow'], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: env ? { ...process.env, ...env } : process.env,
  });
  let log = '';
  proc.stderr.on('data', (d) => (log += d));
  const base = `http://127.0.0.1:${p}`;
  for (let i = 0; i < 100; i++) {
    try {
      const r = await fetch(base + '/api/ping');
      if (r.ok) break;
    } catch {
      /* not yet */
    }
    if (proc.exitCode !== null) throw new Error('vantorel exited: ' + log);
    await sleep(100);
  }
  const server = {
    base, port: p, dataDir: data, proc,
    log: () => log,
    /** Stops the program (orderly) and waits for it to end. */
    async stop() {
      if (proc.exitCode !== null || proc.signalCode) return;
      const ended = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      const t = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(t);
    },
    /** Stops it and removes the data folder. */
    async dispose() {
      await server.stop();
      if (!dataDir) rmSync(data, { recursive: true, force: true });
    },
    /** A JSON call as another client. */
    async api(path, body, token) {
      const r = await fetch(base + '/api/' + path, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json', ...(token ? { 'X-Token': token } : {}) },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const data = await r.json().catch(() => null);
      if (!r.ok) throw Object.assign(new Error(data?.message ?? `HTTP ${r.status}`), { status: r.status, data });
      return data;
    },
  };
  return server;
}

export function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'].filter(Boolean)) {
    if (existsSync(p)) return p;
  }
  throw new Error('chromium not found');
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // No network beyond the program under test: no updates, sync or background fetches.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

/** Collects page errors and console errors, for asserting that none happened. */
export function watchErrors(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) errors.push(m.text());
  });
  return errors;
}

/** Types a PIN on the login keypad by pressing its buttons. */
export async function keypad(page, pin) {
  for (const d of pin) await page.click(`.keypad [data-key="${d}"]`);
  await page.click('.keypad [data-key="enter"]');
}

/**
 * A new browser context logged in as userId on the keypad, on home.
 * `init` runs in the page before the client starts (for stored choices).
 */
export async function loginOnKeypad(browser, server, userId, pin, { viewport = { width: 1366, height: 850 }, init, arg } = {}) {
  const ctx = await browser.newContext({ viewport });
  if (init) await ctx.addInitScript(init, arg);
  const page = await ctx.newPage();
  const errors = watchErrors(page);
  await page.goto(server.base + '/');
  await page.click(`[data-user="${userId}"]`);
  await keypad(page, pin);
  await page.waitForSelector('.home');
  return { ctx, page, errors };
}

/** Opens the bill screen and waits until at least minProducts products have loaded. */
export async function openBillScreen(page, minProducts) {
  await page.evaluate(() => (location.hash = '#bill'));
  await page.waitForSelector('#billSearch');
  await page.waitForFunction((n) => globalThis.vantorel.S.synced && globalThis.vantorel.S.products.length >= n, minProducts);
}

/** First setup through the API (another client), returning the owner's token and id. */
export async function setupOwner(server, { name = 'Asha Patel', pin = '4321', shopName = 'Shree Ganesh Stores' } = {}) {
  const r = await server.api('setup', { name, pin });
  await server.api('put', { c: 'meta', i: 'settings', d: { shopName } }, r.token);
  return { token: r.token, id: r.me.id };
}

export { sleep };
