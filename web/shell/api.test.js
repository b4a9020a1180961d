import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeApi, OFFLINE_MESSAGE } from './api.js';

function fakeFetch(replies) {
  const calls = [];
  const fetch = async (url, init) => {
    calls.push({ url, init });
    const r = replies.shift();
    if (r instanceof Error) throw r;
    return { status: r.status ?? 200, text: async () => (r.body === undefined ? '' : JSON.stringify(r.body)) };
  };
  return { fetch, calls };
}

test('GET without a body, POST with one, token and device headers, no caching', async () => {
  const f = fakeFetch([{ body: { ok: 1 } }, { body: [1] }]);
  const api = makeApi({ fetch: f.fetch, token: () => 'tok', device: () => 'dev' });
  assert.deepEqual(await api('state'), { ok: 1 });
  assert.deepEqual(await api('query', { c: 'products' }), [1]);
  assert.equal(f.calls[0].url, '/api/state');
  assert.equal(f.calls[0].init.method, 'GET');
  assert.equal(f.calls[0].init.body, undefined);
  assert.equal(f.calls[0].init.cache, 'no-store');
  assert.equal(f.calls[1].init.method, 'POST');
  assert.equal(f.calls[1].init.body, '{"c":"products"}');
  assert.deepEqual(f.calls[1].init.headers, { 'Content-Type': 'application/json', 'X-Token': 'tok', 'X-Device': 'dev' });
});

test('a network failure is the offline error', async () => {
  const f = fakeFetch([new TypeError('Failed to fetch')]);
  const api = makeApi({ fetch: f.fetch, token: () => '', device: () => '' });
  await assert.rejects(api('state'), (e) => e.code === 'offline' && e.message === OFFLINE_MESSAGE && e.status === undefined);
});

test('a reply that is not 2xx carries status, code and message, with fallbacks', async () => {
  const f = fakeFetch([{ status: 403, body: { error: 'role', message: 'You don\'t have permission for this' } }, { status: 500 }]);
  const api = makeApi({ fetch: f.fetch, token: () => '', device: () => '' });
  await assert.rejects(api('put', {}), (e) => e.status === 403 && e.code === 'role' && e.message === "You don't have permission for this");
  await assert.rejects(api('put', {}), (e) => e.status === 500 && e.code === 'error' && e.message === 'Error 500');
});

test('a 401 on login shows the message; on any other path it calls onUnauthorized', async () => {
  const seen = [];
  const f = fakeFetch([
    { status: 401, body: { error: 'login', message: 'Please log in' } },
    { status: 401, body: { error: 'login', message: 'Please log in' } },
  ]);
  const api = makeApi({ fetch: f.fetch, token: () => 't', device: () => 'd', onUnauthorized: (p) => seen.push(p) });
  await assert.rejects(api('login', { id: 'u', pin: '1' }), /Please log in/);
  assert.deepEqual(seen, []);
  await assert.rejects(api('doc?c=products&i=p1'), /Please log in/);
  assert.deepEqual(seen, ['doc?c=products&i=p1']);
});
