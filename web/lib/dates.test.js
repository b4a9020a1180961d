import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { ymd, parseYmd, dmy, hm, fyOf } from './dates.js';

// Dates are built with the local-time constructor, so these hold in any time zone.
const at = (y, mo, d, h = 0, mi = 0, s = 0, ms = 0) => new Date(y, mo - 1, d, h, mi, s, ms).getTime();

describe('day texts', () => {
  it('writes local dates and times', () => {
    const t = at(2025, 9, 5, 7, 3);
    assert.equal(ymd(t), '2025-09-05');
    assert.equal(ymd(new Date(t)), '2025-09-05');
    assert.equal(dmy(t), '05-09-2025');
    assert.equal(hm(t), '07:03');
    assert.equal(hm(at(2025, 9, 5, 23, 59, 59, 999)), '23:59');
  });

  it('reads a day back as its local midnight', () => {
    for (const day of ['2025-09-05', '2024-02-29', '2026-03-31', '0099-01-01']) {
      const ms = parseYmd(day);
      assert.equal(ymd(ms), day);
      assert.equal(hm(ms), '00:00');
    }
    assert.equal(parseYmd('2025-09-05'), at(2025, 9, 5));
  });

  it('has no answer for what is not a date', () => {
    for (const bad of ['2025-02-29', '2025-13-01', '2025-00-10', '05-09-2025', '2025-9-5', '', null, 20250905]) {
      assert.equal(parseYmd(bad), null, String(bad));
    }
    for (const f of [ymd, dmy, hm]) {
      for (const bad of [undefined, null, NaN, 'today', new Date('x')]) assert.equal(f(bad), '', `${f.name}(${bad})`);
    }
  });
});

describe('fyOf', () => {
  it('starts the year in April', () => {
    const cases = [
      [at(2026, 3, 31, 23, 59, 59, 999), 2025, '25-26', 'fy2526'],
      [at(2026, 4, 1), 2026, '26-27', 'fy2627'],
      [at(2025, 12, 31, 12), 2025, '25-26', 'fy2526'],
      [at(2026, 1, 1), 2025, '25-26', 'fy2526'],
      [at(2099, 6, 1), 2099, '99-00', 'fy9900'],
      [at(2100, 2, 1), 2099, '99-00', 'fy9900'],
    ];
    for (const [when, start, label, key] of cases) assert.deepEqual(fyOf(when), { start, label, key });
    assert.deepEqual(fyOf(new Date(at(2025, 4, 1))), fyOf(at(2025, 4, 1)));
  });

  it('uses now by default and has no answer for an invalid instant', () => {
    assert.equal(fyOf().key, fyOf(Date.now()).key);
    assert.equal(fyOf(NaN), null);
    assert.equal(fyOf('2025-04-01'), null);
  });
});
