import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeGatherer, debounce } from './gather.js';

function fakeTimers() {
  let now = 0;
  const q = [];
  return {
    setTimeout: (fn, ms) => {
      const t = { fn, at: now + ms };
      q.push(t);
      return t;
    },
    clearTimeout: (t) => {
      const i = q.indexOf(t);
      if (i >= 0) q.splice(i, 1);
    },
    advance(ms) {
      now += ms;
      for (;;) {
        q.sort((a, b) => a.at - b.at);
        if (!q.length || q[0].at > now) break;
        q.shift().fn();
      }
    },
  };
}

test('names gathered in 120 ms after the first are handed over once', () => {
  const t = fakeTimers();
  const flushed = [];
  const g = makeGatherer((names) => flushed.push([...names].sort()), t);
  for (let i = 0; i < 10; i++) {
    g.add('products');
    t.advance(10);
  }
  g.add('customers');
  t.advance(19);
  assert.deepEqual(flushed, []);
  t.advance(1);
  assert.deepEqual(flushed, [['customers', 'products']]);
  g.add('products');
  t.advance(120);
  assert.deepEqual(flushed, [['customers', 'products'], ['products']]);
});

test('stop drops what was gathered', () => {
  const t = fakeTimers();
  const flushed = [];
  const g = makeGatherer((names) => flushed.push(names), t);
  g.add('x');
  g.stop();
  t.advance(500);
  assert.equal(flushed.length, 0);
});

test('debounce makes one call of several within the delay', () => {
  const t = fakeTimers();
  let n = 0;
  const f = debounce(() => n++, 30, t);
  f();
  f();
  t.advance(29);
  f();
  t.advance(1);
  assert.equal(n, 1);
  f();
  t.advance(30);
  assert.equal(n, 2);
});
