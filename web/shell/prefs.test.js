import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makePrefs } from './prefs.js';

test('missing or broken values give the default; writes are JSON; errors are ignored', () => {
  const m = new Map();
  const storage = { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, v), removeItem: (k) => m.delete(k) };
  const p = makePrefs(() => storage);
  assert.equal(p.get('xj.zoom', 1), 1);
  p.set('xj.zoom', 1.25);
  assert.equal(m.get('xj.zoom'), '1.25');
  assert.equal(p.get('xj.zoom', 1), 1.25);
  m.set('xj.lang', 'hi'); // not JSON
  assert.equal(p.get('xj.lang', 'en'), 'en');
  p.remove('xj.zoom');
  assert.equal(p.get('xj.zoom', 1), 1);
  storage.setItem = () => {
    throw new Error('full');
  };
  p.set('xj.token', 'x');
  const none = makePrefs(() => undefined);
  assert.equal(none.get('a', 7), 7);
  none.set('a', 1);
});
