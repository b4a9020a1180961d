import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { offerActive, findCoupon, offerRunning, offerDetails, offerDates, checkOffer, productByName, couponCode } from './offers.js';

const TODAY = '2025-10-15';
const products = [{ id: 'tea', name: 'Tea 250g' }, { id: 'rusk', name: 'Rusk' }];
const base = { mode: 'both', from: '', to: '', active: true };

describe('offerActive and offerRunning', () => {
  it('holds within the dates, when switched on, for the bill mode', () => {
    const cases = [
      [{}, 'retail', true], [{ active: false }, 'retail', false], [{ active: undefined }, 'retail', true],
      [{ from: TODAY }, 'retail', true], [{ from: '2025-10-16' }, 'retail', false],
      [{ to: TODAY }, 'retail', true], [{ to: '2025-10-14' }, 'retail', false],
      [{ mode: 'wholesale' }, 'retail', false], [{ mode: 'wholesale' }, 'wholesale', true], [{ mode: '' }, 'wholesale', true],
    ];
    for (const [o, mode, want] of cases) assert.equal(offerActive({ ...base, ...o }, mode, TODAY), want, JSON.stringify(o));
    assert.equal(offerActive(null, 'retail', TODAY), false);
    assert.equal(offerRunning({ ...base, mode: 'wholesale' }, TODAY), true);
    assert.equal(offerRunning({ ...base, mode: 'retail', to: '2025-01-01' }, TODAY), false);
  });
});

describe('findCoupon', () => {
  it('finds by code in any case, preferring one in force', () => {
    const old = { ...base, id: 'a', type: 'coupon', code: 'DIWALI', active: false };
    const now = { ...base, id: 'b', type: 'coupon', code: 'DIWALI' };
    assert.equal(findCoupon(' diwali ', [old, now], 'retail', TODAY), now);
    assert.equal(findCoupon('Diwali', [old], 'retail', TODAY), old);
    assert.equal(findCoupon('HOLI', [old, now], 'retail', TODAY), null);
    assert.equal(findCoupon('', [old, now]), null);
    assert.equal(couponCode(' sum mer 10 '), 'SUMMER10');
  });
});

describe('Offers table texts', () => {
  it('describes each type', () => {
    const cases = [
      [{ type: 'category', pct: 12.5, target: 'Snacks' }, '12.5% off Snacks'],
      [{ type: 'brand', pct: 10, target: 'Leafy' }, '10% off Leafy'],
      [{ type: 'combo', items: [{ pid: 'tea', qty: 2 }, { pid: 'rusk' }, { pid: 'gone', qty: 1 }], price: 150 },
        '2 × Tea 250g + 1 × Rusk + 1 × (removed item) for ₹150.00'],
      [{ type: 'coupon', code: 'SAVE', pct: 10 }, 'SAVE · 10% off'],
      [{ type: 'coupon', code: 'FLAT', flat: 50, pct: 0, minBill: 500, maxUses: 100, used: 3 }, 'FLAT · ₹50.00 off on ₹500.00+ · used 3/100'],
    ];
    for (const [o, want] of cases) assert.equal(offerDetails(o, products), want);
    assert.equal(offerDates({ from: '', to: '' }), 'now → no end');
    assert.equal(offerDates({ from: '2025-10-01', to: '2025-10-31' }), '01-10-2025 → 31-10-2025');
  });
});

describe('checkOffer', () => {
  const ok = (draft, ctx) => {
    const got = checkOffer(draft, { now: 5, ...ctx });
    assert.equal(got.error, null, JSON.stringify(draft));
    return got.offer;
  };

  it('fills defaults and keeps only the fields of the type', () => {
    const o = ok({ type: 'category', target: ' Snacks ', pct: '15' });
    assert.deepEqual(
      [o.name, o.mode, o.active, o.target, o.pct, o.code, o.items, o.updatedAt],
      ['Category offer', 'both', true, 'Snacks', 15, '', [], 5]);
    assert.equal('used' in o, false, 'uses are counted by the store, never written by the form');
    assert.equal(ok({ type: 'brand', name: 'Leafy', target: 'Leafy', pct: 10, mode: 'retail', active: false }).active, false);
    const c = ok({ type: 'coupon', code: 'diwali 25', pct: 10, flat: '50', minBill: '500', maxOff: 'x', maxUses: '10.7' });
    assert.deepEqual([c.name, c.code, c.pct, c.flat, c.minBill, c.maxOff, c.maxUses], ['Coupon', 'DIWALI25', 0, 50, 500, 0, 10]);
    const m = ok({ type: 'combo', items: [{ pid: 'tea', qty: '' }, { pid: 'rusk', qty: 2 }], price: '99' });
    assert.deepEqual([m.name, m.items, m.price, m.pct], ['Combo', [{ pid: 'tea', qty: 1 }, { pid: 'rusk', qty: 2 }], 99, 0]);
  });

  it('refuses what cannot be saved, in the words of the form', () => {
    const offers = [{ id: 'of1', type: 'coupon', code: 'SAVE' }];
    const cases = [
      [{ type: 'category', target: '', pct: 10 }, 'Enter the category and a discount between 1 and 100%'],
      [{ type: 'brand', target: 'X', pct: 0.5 }, 'Enter the brand and a discount between 1 and 100%'],
      [{ type: 'brand', target: 'X', pct: 101 }, 'Enter the brand and a discount between 1 and 100%'],
      [{ type: 'coupon', code: ' ', pct: 10 }, 'Enter the code and % or ₹ off'],
      [{ type: 'coupon', code: 'NEW', pct: 0, flat: 0 }, 'Enter the code and % or ₹ off'],
      [{ type: 'coupon', code: 'save', pct: 5 }, 'That code is already used'],
      [{ type: 'combo', items: [], price: 50 }, 'Add items and a combo price'],
      [{ type: 'combo', items: [{ pid: 'tea', qty: 1 }], price: 0 }, 'Add items and a combo price'],
      [{ type: 'category', target: 'X', pct: 10, from: '2025-10-20', to: '2025-10-01' }, 'The offer ends before it starts — check the dates'],
      [{ type: 'category', target: 'X', pct: 10, from: '2025-02-30' }, 'Check the dates'],
      [{ type: 'raffle' }, 'Choose the type of offer'],
    ];
    for (const [draft, want] of cases) assert.deepEqual(checkOffer(draft, { offers }), { offer: null, error: want });
    assert.equal(ok({ type: 'coupon', code: 'SAVE', pct: 5 }, { offers, id: 'of1' }).code, 'SAVE', 'an edit keeps its own code');
  });

  it('picks combo items by exact name', () => {
    assert.equal(productByName(' Rusk ', products)?.id, 'rusk');
    assert.equal(productByName('rusk', products), null);
    assert.equal(productByName('', products), null);
  });
});
