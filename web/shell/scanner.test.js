import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { makeScanDetector } from './scanner.js';

/** Keys at the given times; returns what the last key gave. */
function run(keys, at = {}) {
  const d = makeScanDetector();
  let out = null;
  for (const [key, t, mods] of keys) out = d.key({ key, ...mods }, t, at);
  return out;
}
const typed = (text, gap, end = 'Enter', start = 0) => [...[...text].map((k, i) => [k, start + i * gap]), [end, start + text.length * gap]];

describe('makeScanDetector', () => {
  it('a table of key streams', () => {
    const cases = [
      ['fast, ended with Enter', typed('8901234', 10), '8901234'],
      ['fast, ended with Tab', typed('8901234', 10, 'Tab'), '8901234'],
      ['a person typing', typed('8901234', 120), null],
      ['too short', typed('890', 5), null],
      ['Enter long after the last key', [...typed('8901234', 10).slice(0, -1), ['Enter', 400]], null],
      ['Ctrl in the middle', [['1', 0], ['2', 5], ['v', 10, { ctrlKey: true }], ['3', 15], ['4', 20], ['Enter', 25]], null],
      ['Shift is ignored', [['A', 0], ['Shift', 3], ['B', 5], ['C', 10], ['D', 15], ['Enter', 20]], 'ABCD'],
    ];
    for (const [name, keys, want] of cases) assert.equal(run(keys)?.code ?? null, want, name);
  });
  it('a password field or the login gate is never a scan', () => {
    assert.equal(run(typed('12345678', 5), { secret: true }), null);
  });
  it('remembers the field and its text before the first key', () => {
    const field = { value: 'ab' };
    const out = run(typed('99887766', 5), { target: field });
    assert.deepEqual([out.field, out.before], [field, 'ab']);
  });
});
