import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { seededRandom } from './seeded-random.js';
import { r2, r0, num, inr, money, money0, qfmt, amountInWords } from './money.js';


/** Thousandths of a rupee → paise, halves toward +infinity, in integers. */
const refPaise = (k) => Math.floor((k + 5) / 10);

describe('r2', () => {
  it('rounds the written decimal, halves toward +infinity', () => {
    const cases = [
      [1.005, 1.01], [2.675, 2.68], [2.135, 2.14], [4.015, 4.02], [-2.135, -2.13], [-1.005, -1],
      [-2.136, -2.14], [0.1 + 0.2, 0.3], [1.0049999, 1], [1.0099999999, 1.01], [-1.0099999999, -1.01], [123456789.125, 123456789.13],
      [99999999999.995, 100000000000], [12, 12], [0.5, 0.5], [1e-7, 0], [-1e-7, 0], [1e21, 1e21],
    ];
    for (const [n, want] of cases) assert.equal(r2(n), want, `r2(${n})`);
  });

  it('never gives -0, NaN or Infinity', () => {
    for (const v of [-0, -0.001, -0.004, NaN, Infinity, -Infinity, 'abc', null, undefined, {}]) {
      const got = r2(v);
      assert.ok(Object.is(got, 0), `r2(${String(v)}) = ${got}`);
    }
  });

  it('agrees with integer rounding for every amount with three decimals up to Rs 10^11', () => {
    const check = (k) => assert.equal(r2(k / 1000), refPaise(k) / 100, `r2(${k / 1000})`);
    for (let k = -30000; k <= 30000; k++) check(k);
    const rand = seededRandom(7);
    for (let i = 0; i < 20000; i++) {
      const k = Math.floor(rand() * 1e14) * (rand() < 0.2 ? -1 : 1);
      check(k);
    }
  });

  it('leaves two-decimal amounts unchanged', () => {
    const rand = seededRandom(11);
    for (let i = 0; i < 5000; i++) {
      const p = Math.floor(rand() * 1e13) - 1e12;
      assert.equal(r2(p / 100), p / 100);
    }
  });

  it('r0 rounds to whole rupees the same way', () => {
    for (const [n, want] of [[99.5, 100], [99.49, 99], [-99.5, -99], [-99.51, -100], [0.4999, 0]]) {
      assert.equal(r0(n), want, `r0(${n})`);
    }
  });
});

describe('num', () => {
  it('reads typed numbers', () => {
    const cases = [
      [12.5, 12.5], ['1,250.50', 1250.5], ['1,23,456.78', 123456.78], [' 12 kg', 12], ['-3.5', -3.5],
      ['+7', 7], ['.5', 0.5], ['5.', 5], ['2e3', 2000], ['1e', 1], ['\t 42\n', 42], ['0x10', 0],
    ];
    for (const [v, want] of cases) assert.equal(num(v), want, `num(${JSON.stringify(v)})`);
  });

  it('gives 0 for bad input, never NaN, Infinity or an exception', () => {
    const bad = ['abc', '', '   ', null, undefined, '₹ 50', 'Rs. 50', NaN, Infinity, -Infinity, '1e400',
      'Infinity', '-', '.', {}, [], [5], true, Symbol('x'), () => 1];
    for (const v of bad) assert.ok(Object.is(num(v), 0), `num(${String(v)})`);
  });

  it('is finite for any text', () => {
    const rand = seededRandom(3);
    const chars = '0123456789.,+-eE ₹kgx\n';
    for (let i = 0; i < 5000; i++) {
      let s = '';
      for (let j = Math.floor(rand() * 12); j > 0; j--) s += chars[Math.floor(rand() * chars.length)];
      assert.ok(Number.isFinite(num(s)), JSON.stringify(s));
    }
  });
});

describe('rupee and quantity texts', () => {
  it('formats with Indian grouping', () => {
    const cases = [
      [inr.format(1234567.5), '12,34,567.50'], [inr.format(0), '0.00'], [inr.format('abc'), '0.00'],
      [inr.format(-0.001), '0.00'], [money(1234567.5), '₹12,34,567.50'], [money(), '₹0.00'],
      [money(2.135), '₹2.14'], [money(-1234.5), '₹-1,234.50'], [money(100000000), '₹10,00,00,000.00'],
      [money0(99.5), '₹100'], [money0(1234567.49), '₹12,34,567'], [money0(null), '₹0'],
      [qfmt(3), '3'], [qfmt(2.5), '2.5'], [qfmt(0.25), '0.25'], [qfmt(1 / 3), '0.33'], [qfmt('x'), '0'],
    ];
    for (const [got, want] of cases) assert.equal(got, want);
  });
});

describe('amountInWords', () => {
  it('reads amounts in the Indian system', () => {
    const cases = [
      [0, 'Rupees Zero Only'],
      [0.5, 'Rupees Zero and Fifty Paise Only'],
      [0.07, 'Rupees Zero and Seven Paise Only'],
      [1, 'Rupees One Only'],
      [19, 'Rupees Nineteen Only'],
      [20, 'Rupees Twenty Only'],
      [99.99, 'Rupees Ninety Nine and Ninety Nine Paise Only'],
      [100, 'Rupees One Hundred Only'],
      [105, 'Rupees One Hundred Five Only'],
      [1000, 'Rupees One Thousand Only'],
      [100000, 'Rupees One Lakh Only'],
      [125050.75, 'Rupees One Lakh Twenty Five Thousand Fifty and Seventy Five Paise Only'],
      [10000000, 'Rupees One Crore Only'],
      [1500000000, 'Rupees One Hundred Fifty Crore Only'],
      [98765432101, 'Rupees Nine Thousand Eight Hundred Seventy Six Crore Fifty Four Lakh Thirty Two Thousand One Hundred One Only'],
      [1000000000000, 'Rupees One Lakh Crore Only'],
      [-12, 'Minus Rupees Twelve Only'],
      [-0.5, 'Minus Rupees Zero and Fifty Paise Only'],
      [-0.001, 'Rupees Zero Only'],
      [2.135, 'Rupees Two and Fourteen Paise Only'],
      ['abc', 'Rupees Zero Only'],
    ];
    for (const [n, want] of cases) assert.equal(amountInWords(n), want, `amountInWords(${n})`);
  });
});
