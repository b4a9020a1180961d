import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  priceFor, unitsOf, unitPrice, repriceLine, syncFree, priceLines, parseScale, scaleToast, billOffers, billCalc,
  loyaltyOn, canRedeem, pointsToUse, pointsValue, pointsEarned, pointsTakenBack, pointsOnSave,
} from './prices.js';
import { readSettings } from './settings.js';

const TODAY = '2025-10-15';

const soap = { id: 'soap', name: 'Soap', unit: 'pcs', retail: 15, wholesale: 13, gst: 18, cost: 10, hsn: '3401',
  slabs: [{ min: 12, rate: 12.5, mode: '' }, { min: 48, rate: 11, mode: 'wholesale' }],
  alt: { name: 'box', factor: 12, barcode: '', retail: 160, wholesale: '' } };
const biscuit = { id: 'bis', name: 'Biscuit', unit: 'pcs', retail: 10, wholesale: '', gst: 18, cost: 7,
  scheme: { buy: 10, free: 1 }, alt: { name: 'carton', factor: 24, retail: 0, wholesale: 0 } };
const tea = { id: 'tea', name: 'Tea 250g', retail: 60, category: 'Beverages', brand: 'Leafy', gst: 5 };
const rusk = { id: 'rusk', name: 'Rusk', retail: 40, category: 'Bakery', brand: 'Leafy', gst: 5 };
const sugar = { id: 'sugar', name: 'Loose sugar', unit: 'kg', retail: 44, wholesale: 40, scaleCode: '123' };
const PRODUCTS = [soap, biscuit, tea, rusk, sugar];

const line = (p, qty, extra = {}) => ({ pid: p.id, name: p.name, unit: p.unit || 'pcs', factor: 1, gst: p.gst ?? 18, rate: 0, qty, disc: '', ...extra });

describe('priceFor and unitsOf', () => {
  it('takes the wholesale price on wholesale bills only when it is above 0', () => {
    const cases = [
      [soap, 'retail', 15], [soap, 'wholesale', 13], [biscuit, 'wholesale', 10], [{ retail: '12.5' }, 'retail', 12.5], [{}, 'retail', 0],
    ];
    for (const [p, mode, want] of cases) assert.equal(priceFor(p, mode), want, `${p.name} ${mode}`);
  });

  it('offers the bigger unit only with a name and a factor above 1', () => {
    assert.deepEqual(unitsOf(soap), [{ name: 'pcs', factor: 1 }, { name: 'box', factor: 12 }]);
    assert.deepEqual(unitsOf({ alt: { name: 'box', factor: 1 } }), [{ name: 'pcs', factor: 1 }]);
    assert.deepEqual(unitsOf({ unit: 'kg', alt: { name: ' ', factor: 10 } }), [{ name: 'kg', factor: 1 }]);
  });
});

describe('unitPrice', () => {
  it('applies slabs, bigger-unit prices and the plain price in that order', () => {
    const cases = [
      // product, mode, factor, base quantity, rate
      [soap, 'retail', 1, 11, 15],
      [soap, 'retail', 1, 12, 12.5],
      [soap, 'retail', 1, 47, 12.5],
      [soap, 'retail', 1, 48, 12.5], // the 48 slab is for wholesale bills
      [soap, 'wholesale', 1, 48, 11],
      [soap, 'wholesale', 1, 11, 13],
      [soap, 'retail', 12, 12, 150], // a box reaches the 12 slab: 12.5 × 12
      [{ ...soap, slabs: [] }, 'retail', 12, 12, 160], // the box's own price
      [{ ...soap, slabs: [] }, 'wholesale', 12, 12, 160], // no own wholesale price: its retail
      [biscuit, 'retail', 24, 24, 240], // a carton without its own price: 24 × 10
      [{ retail: 10, slabs: [{ min: 5, rate: 0 }, { min: 0, rate: 3 }] }, 'retail', 1, 9, 10], // unusable slabs
    ];
    for (const [p, mode, factor, qty, want] of cases) {
      assert.equal(unitPrice(p, mode, factor, qty), want, `${p.name} ${mode} ×${factor} q${qty}`);
    }
  });

  it('looks at one line only: 12 pieces on two lines of 6 stay at the normal price', () => {
    const lines = priceLines([line(soap, 6), line(soap, 6, { disc: 5 }), line(soap, 12, { disc: 1 })], 'retail', PRODUCTS);
    assert.deepEqual(lines.map((l) => l.rate), [15, 15, 12.5]);
  });

  it('leaves lines without a product, typed rates and free lines alone', () => {
    for (const l of [{ pid: '', rate: 7, qty: 1 }, line(soap, 12, { rate: 9, rateEdited: true }), line(soap, 2, { free: true })]) {
      assert.equal(repriceLine(l, 'retail', soap), l);
    }
    assert.equal(repriceLine(line(soap, 1), 'retail', null).rate, 0, 'a deleted product keeps the line as it is');
  });
});

describe('syncFree', () => {
  const free = (lines) => lines.filter((l) => l.free).map((l) => l.qty);

  it('buy 10 get 1: 25 pieces give 2 free, 20 still 2, 19 give 1', () => {
    for (const [qty, want] of [[25, [2]], [20, [2]], [19, [1]], [9, []], [0, []]]) {
      assert.deepEqual(free(syncFree([line(biscuit, qty)], PRODUCTS)), want, `qty ${qty}`);
    }
  });

  it('counts every paid line of the product in base units and puts one free line after the last', () => {
    const lines = syncFree([
      line(biscuit, 6), line(soap, 1), line(biscuit, 1, { unit: 'carton', factor: 24 }),
      { ...line(biscuit, 9), free: true }, // an old free line goes
    ], PRODUCTS);
    assert.deepEqual(lines.map((l) => [l.pid, l.qty, !!l.free]), [
      ['bis', 6, false], ['soap', 1, false], ['bis', 1, false], ['bis', 3, true],
    ]);
    const f = lines[3];
    assert.deepEqual([f.name, f.unit, f.factor, f.rate, f.gst, f.cost, f.disc], ['Biscuit', 'pcs', 1, 0, 18, 7, 0]);
  });

  it('adds nothing without both buy and free above 0', () => {
    const products = [{ ...biscuit, scheme: { buy: 10, free: 0 } }, { ...soap, scheme: null }];
    assert.deepEqual(free(syncFree([line(biscuit, 30), line(soap, 30)], products)), []);
  });
});

describe('parseScale', () => {
  const on = (scale, off = []) => readSettings({ off, scale: { on: true, ...scale } });

  it('reads weight and price labels', () => {
    const cases = [
      ['2100123012507', on({}), 'retail', 1.25],
      ['2100123012507', on({ kind: 'price' }), 'retail', 0.284], // ₹12.50 at ₹44/kg
      ['2100123012507', on({ kind: 'price' }), 'wholesale', 0.313], // at ₹40/kg: 0.3125, halves up
      ['2701230004404', on({ prefix: '27', len: 4 }), 'retail', 0.44],
      ['2100012301256', on({ len: 6 }), 'retail', 0.125],
      [' 2100123012507\n', on({}), 'retail', 1.25],
    ];
    for (const [code, settings, mode, qty] of cases) {
      const got = parseScale(code, settings, PRODUCTS, mode);
      assert.equal(got?.product, sugar, code);
      assert.equal(got.qty, qty, code);
    }
    assert.equal(scaleToast(parseScale('2100123012507', on({}), PRODUCTS)), 'Loose sugar · 1.25 kg');
  });

  it('is not a scale label otherwise', () => {
    const cases = [
      ['2100123012507', readSettings({ scale: { on: false } })],
      ['2100123012507', on({}, ['scale'])],
      ['2200123012507', on({})], // other prefix
      ['210012301250', on({})], // 12 digits
      ['21001230125A7', on({})],
      ['2100999012507', on({})], // no product with that code
      ['2100123000007', on({})], // value 0
    ];
    for (const [code, settings] of cases) assert.equal(parseScale(code, settings, PRODUCTS), null, code);
  });

  it('takes a price of 0 as 1 on price labels', () => {
    const free = { id: 'x', name: 'Free sample', unit: 'kg', retail: 0, scaleCode: '7' };
    assert.equal(parseScale('2100007025000', on({ kind: 'price' }), [free]).qty, 25);
  });
});

const offer = (o) => ({ mode: 'both', from: '', to: '', active: true, used: 0, ...o });
const catHalf = offer({ id: 'o1', type: 'category', name: 'Chai week', target: 'Beverages', pct: 50 });
const brandTen = offer({ id: 'o2', type: 'brand', name: 'Leafy days', target: 'Leafy', pct: 10 });
const combo = offer({ id: 'o3', type: 'combo', name: 'Tea time', items: [{ pid: 'tea', qty: 1 }, { pid: 'rusk', qty: 2 }], price: 120 });

describe('billOffers', () => {
  const ctx = (offers) => ({ products: PRODUCTS, offers, today: TODAY });

  it('gives each line the best category or brand discount unless the line is typed, rate-edited or free', () => {
    const lines = [
      line(tea, 1), line(rusk, 1), line(tea, 1, { disc: 5 }), line(tea, 1, { rateEdited: true, rate: 50 }),
      line(tea, 1, { free: true }), { pid: '', name: 'Bag', qty: 1, rate: 5 }, line(soap, 1),
    ];
    const got = billOffers({ mode: 'retail', lines }, ctx([brandTen, catHalf]));
    assert.deepEqual(got.lineDisc, [50, 10, 0, 0, 0, 0, 0]);
    assert.deepEqual(got.applied, [
      { id: 'o1', name: 'Chai week (50% off)', amount: 0 },
      { id: 'o2', name: 'Leafy days (10% off)', amount: 0 },
    ]);
  });

  it('uses only offers in force for the bill', () => {
    const cases = [
      [{}, 50], [{ active: false }, 10], [{ from: '2025-10-16' }, 10], [{ to: '2025-10-14' }, 10],
      [{ from: TODAY, to: TODAY }, 50], [{ mode: 'wholesale' }, 10], [{ mode: 'retail' }, 50],
    ];
    for (const [change, want] of cases) {
      const got = billOffers({ mode: 'retail', lines: [line(tea, 1)] }, ctx([{ ...catHalf, ...change }, brandTen]));
      assert.equal(got.lineDisc[0], want, JSON.stringify(change));
    }
  });

  it('counts complete combo sets on the paid lines', () => {
    const cases = [
      // lines, sets, saving ((60 + 2 × 40) − 120 = 20 a set)
      [[line(tea, 1), line(rusk, 2)], 1, 20],
      [[line(tea, 3), line(rusk, 1), line(rusk, 4)], 2, 40],
      [[line(tea, 3), line(rusk, 1)], 0, 0],
      [[line(tea, 1), line(rusk, 1), line(rusk, 1, { free: true })], 0, 0],
    ];
    for (const [lines, sets, saving] of cases) {
      const got = billOffers({ mode: 'retail', lines }, ctx([combo]));
      assert.equal(got.combo, saving);
      assert.deepEqual(got.applied, sets ? [{ id: 'o3', name: `Tea time × ${sets}`, amount: saving }] : []);
    }
  });

  it('counts a deleted item at 0 and ignores combos that save nothing', () => {
    const gone = { ...combo, items: [...combo.items, { pid: 'gone', qty: 1 }] };
    const dear = { ...combo, price: 150 };
    const lines = [line(tea, 1), line(rusk, 2)];
    assert.equal(billOffers({ mode: 'retail', lines }, ctx([gone])).combo, 0, 'the deleted item is missing from the bill');
    const withGhost = { ...gone, items: combo.items, price: 100 };
    assert.equal(billOffers({ mode: 'retail', lines }, ctx([withGhost])).combo, 40);
    assert.deepEqual(billOffers({ mode: 'retail', lines }, ctx([dear])), { lineDisc: [0, 0], combo: 0, applied: [] });
  });
});

describe('billCalc', () => {
  const plain = readSettings({ gstOn: false, roundOff: false, loyalty: { on: true } });
  const coupon = (o) => offer({ id: 'c1', type: 'coupon', name: 'Coupon', code: 'SAVE', pct: 0, flat: 0, minBill: 0, maxOff: 0, maxUses: 0, ...o });
  const calc = (lines, { settings = plain, offers = [], customer = null, ...bill } = {}) =>
    billCalc({ mode: 'retail', lines: priceLines(lines, bill.mode ?? 'retail', PRODUCTS), ...bill },
      { settings, products: PRODUCTS, offers, customer, today: TODAY });

  it('prices coupons on the bill after its other discounts', () => {
    const cases = [
      // what, lines, bill, coupon, off, error
      ['₹50 off a ₹40 bill gives ₹40', [line(rusk, 1)], {}, { flat: 50 }, 40, ''],
      ['10% with a ₹30 cap on ₹500', [line(rusk, 12.5)], {}, { pct: 10, maxOff: 30 }, 30, ''],
      ['10% of what is left after a typed discount', [line(rusk, 10)], { billDisc: 100 }, { pct: 10 }, 30, ''],
      ['minimum bill met, cap applies', [line(tea, 10)], { billDisc: 100 }, { pct: 10, minBill: 500, maxOff: 30 }, 30, ''],
      ['minimum bill not met', [line(tea, 8)], {}, { pct: 10, minBill: 500, maxOff: 30 }, 0, 'Coupon needs a bill of ₹500.00'],
      ['fully used', [line(tea, 1)], {}, { pct: 10, maxUses: 5, used: 5 }, 0, 'Coupon has been fully used'],
      ['switched off', [line(tea, 1)], {}, { pct: 10, active: false }, 0, 'Coupon code not valid'],
      ['expired', [line(tea, 1)], {}, { pct: 10, to: '2025-10-14' }, 0, 'Coupon code not valid'],
      ['wholesale only', [line(tea, 1)], {}, { pct: 10, mode: 'wholesale' }, 0, 'Coupon code not valid'],
    ];
    for (const [what, lines, bill, c, off, err] of cases) {
      const got = calc(lines, { ...bill, coupon: 'save', offers: [coupon(c)] });
      assert.equal(got.couponOff, off, what);
      assert.equal(got.couponErr, err, what);
      assert.equal(got.coupon, err ? '' : 'SAVE', what);
      assert.equal(got.billDisc, Math.min(got.gross, (bill.billDisc ?? 0) + off), what);
      if (!err) assert.deepEqual(got.offers.at(-1), { id: 'c1', name: 'Coupon SAVE', amount: off }, what);
    }
    assert.equal(calc([line(tea, 1)], { coupon: 'NOPE', offers: [coupon({ pct: 10 })] }).couponErr, 'Coupon code not valid');
  });

  it('adds typed discount, points, combo and coupon into one bill discount', () => {
    const customer = { state: '24', points: 100 };
    const got = calc([line(tea, 2), line(rusk, 4)], {
      billDisc: '10', points: 30, customer, coupon: 'SAVE', offers: [combo, coupon({ flat: 5 })],
    });
    assert.equal(got.gross, 280);
    assert.equal(got.combo, 40);
    assert.equal(got.pointsValue, 30);
    assert.equal(got.extraDisc, 80);
    assert.equal(got.couponOff, 5);
    assert.equal(got.billDisc, 85);
    assert.equal(got.total, 195);
    assert.deepEqual(got.offers.map((o) => o.name), ['Tea time × 2', 'Coupon SAVE']);
  });

  it('prices a slab and a scheme on one line, with GST', () => {
    const settings = readSettings({ roundOff: false });
    const got = calc([line(soap, 24), line(biscuit, 25)], { settings });
    assert.deepEqual(got.lines.map((l) => [l.name, l.qty, l.rate, !!l.free]), [
      ['Soap', 24, 12.5, false], ['Biscuit', 25, 10, false], ['Biscuit', 2, 0, true],
    ]);
    // Prices include GST at 18 %: 300 → 254.24 + 45.76; 250 → 211.86 + 38.14.
    assert.deepEqual([got.taxable, got.tax, got.total], [466.1, 83.9, 550]);
    assert.equal(got.lines[2].total, 0);
  });

  it('gives offer discounts to lines and charges IGST to another state', () => {
    const settings = readSettings({ roundOff: false, inclRetail: false });
    const got = calc([line(tea, 2), line(rusk, 1, { disc: 20 })], { settings, offers: [catHalf, brandTen], customer: { state: '27' } });
    assert.deepEqual(got.lines.map((l) => l.disc), [50, 20]);
    assert.deepEqual(got.lineDisc, [50, 0]);
    assert.equal(got.interstate, true);
    assert.deepEqual([got.gross, got.igst, got.cgst, got.total], [92, 4.6, 0, 96.6]);
  });

  it('does not redeem points for a walk-in, below the minimum or with loyalty off', () => {
    const cases = [
      [null, plain, 0],
      [{ points: 49 }, plain, 0],
      [{ points: 50 }, plain, 30],
      [{ points: 20 }, plain, 0],
      [{ points: 20 }, readSettings({ ...plain, loyalty: { on: true, min: 0 } }), 20],
      [{ points: 100 }, readSettings({ ...plain, off: ['loyalty'] }), 0],
      [{ points: 100 }, readSettings({ ...plain, loyalty: { on: true, value: 0.5 } }), 15],
    ];
    for (const [customer, settings, value] of cases) {
      assert.equal(calc([line(tea, 10)], { points: 30, customer, settings }).pointsValue, value, JSON.stringify(customer));
    }
  });
});

describe('loyalty points', () => {
  const s = readSettings({ loyalty: { on: true } });

  it('earns one point for every ₹per', () => {
    const cases = [[1250, s, 12], [99.99, s, 0], [100, s, 1], [1250, readSettings({ loyalty: { on: true, per: 50 } }), 25],
      [1250, readSettings({ loyalty: { on: false } }), 0]];
    for (const [total, settings, want] of cases) assert.equal(pointsEarned(total, settings), want, `${total}`);
    assert.equal(loyaltyOn(readSettings({ loyalty: { on: true }, off: ['loyalty'] })), false);
  });

  it('limits the points typed to what the customer has and what the bill can take', () => {
    const cases = [
      // typed, customer points, bill total (after entered points), entered value, use
      ['40', 100, 500, 0, 40], ['12.7', 100, 500, 0, 12], ['-5', 100, 500, 0, 0], [500, 100, 500, 0, 100],
      [500, 1000, 80, 20, 100], ['abc', 100, 500, 0, 0],
    ];
    for (const [typed, pts, total, entered, want] of cases) assert.equal(pointsToUse(typed, pts, total, entered, s), want, `${typed}`);
    assert.equal(canRedeem(50, s), true);
    assert.equal(canRedeem(49, s), false);
  });

  it('stores what moved on saving and takes points back on returns', () => {
    const customer = { points: 80 };
    assert.deepEqual(pointsOnSave({ total: 1250, pointsValue: 30 }, { points: 30 }, customer, s),
      { fields: { pointsUsed: 30, pointsValue: 30, pointsEarned: 12, pointsBalance: 62 }, move: -18 });
    assert.deepEqual(pointsOnSave({ total: 50, pointsValue: 0 }, { points: 0 }, customer, s),
      { fields: { pointsUsed: 0, pointsValue: 0, pointsEarned: 0 }, move: 0 });
    assert.equal(pointsValue({ points: 30 }, customer, s), 30);
    assert.deepEqual([pointsTakenBack(12, 450, s), pointsTakenBack(3, 450, s), pointsTakenBack(12, 99, s)], [4, 3, 0]);
  });
});
