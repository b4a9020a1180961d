import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  readNumber, cleanQty, cleanRate, splitQty, makeIndex, addToBill, newBill, settlePayment, cashNotes, typedDiscPct, billOps, holdBill,
} from './bill.js';
import { billCalc } from './prices.js';
import { readSettings } from './settings.js';

const P = [
  { id: 'p1', name: 'Sugar loose', sku: 'SUG', barcode: '111', altCodes: ['999'], retail: 40, gst: 5, unit: 'kg', stock: 10 },
  { id: 'p2', name: 'Soap bar', sku: 'SOAP', barcode: '222', retail: 30, gst: 18, unit: 'pcs', stock: 5,
    alt: { name: 'box', factor: 12, barcode: '2220', retail: 330 } },
  { id: 'p3', name: 'Brown sugar', sku: 'BS', barcode: '', retail: 60, gst: 5, unit: 'kg', active: false },
];

describe('readNumber and the cell cleaners', () => {
  it('reads what cashiers type', () => {
    for (const [t, want] of [['2,5', 2.5], ['1,250.50', 1250.5], ['₹ 50', 50], ['Rs. 12', 12], ['abc', NaN], ['', NaN], ['-1', -1], ['1e9', 1e9]]) {
      assert.deepEqual(readNumber(t), want, t);
    }
  });
  it('quantities: nothing or less than 0 is 1, a slip like 1e9 is refused', () => {
    for (const [t, want] of [['2,5', 2.5], ['-1', 1], ['abc', 1], ['0', 1], ['1e9', null], ['0.125', 0.125]]) assert.equal(cleanQty(t), want, t);
  });
  it('rates: "₹ 50" is 50, no number is 0, too big is refused', () => {
    assert.deepEqual([cleanRate('₹ 50'), cleanRate('x'), cleanRate('1e9'), cleanRate('-5')], [50, 0, null, -5]);
  });
  it('"3*" and "2.5 * sugar" set the quantity for the next item', () => {
    assert.deepEqual(splitQty('3*'), { qty: 3, text: '' });
    assert.deepEqual(splitQty('2.5 * sugar'), { qty: 2.5, text: 'sugar' });
    assert.deepEqual(splitQty('soap'), { qty: 1, text: 'soap' });
  });
});

describe('makeIndex', () => {
  const ix = makeIndex(P);
  it('finds by barcode, item code, other barcodes and the big unit, ignoring case', () => {
    assert.equal(ix.findByCode(' 111 ').product.id, 'p1');
    assert.equal(ix.findByCode('soap').product.id, 'p2');
    assert.equal(ix.findByCode('999').product.id, 'p1');
    assert.deepEqual([ix.findByCode('2220').product.id, ix.findByCode('2220').factor], ['p2', 12]);
    assert.equal(ix.findByCode('nope'), null);
  });
  it('searches active products by every word, exact codes and name starts first', () => {
    assert.deepEqual(ix.search('sugar').map((p) => p.id), ['p1']);
    assert.deepEqual(ix.search('SOAP').map((p) => p.id), ['p2']);
    assert.deepEqual(ix.search('s').map((p) => p.id), ['p2', 'p1']);
  });
});

describe('addToBill', () => {
  it('a second scan grows the line unless its rate was typed or it has a discount', () => {
    let b = addToBill(newBill(), P[0], 1, 1, P);
    b = addToBill(b, P[0], 1, 1, P);
    assert.deepEqual(b.lines.map((l) => [l.pid, l.qty, l.rate]), [['p1', 2, 40]]);
    b = { ...b, lines: [{ ...b.lines[0], disc: 5 }] };
    b = addToBill(b, P[0], 1, 1, P);
    assert.equal(b.lines.length, 2);
    b = addToBill(b, P[1], 1, 12, P);
    assert.deepEqual([b.lines[2].unit, b.lines[2].rate], ['box', 330]);
  });
});

describe('settlePayment', () => {
  const calc = (total) => ({ total });
  const bill = (o) => ({ ...newBill(), ...o });
  it('a table of payments', () => {
    const cases = [
      [{ payMode: 'Split', splits: { Cash: '500', UPI: '', Card: '' } }, 500, { payMode: 'Cash', paid: 500, due: 0 }],
      [{ payMode: 'Split', splits: { Cash: '', UPI: '100', Card: '' } }, 118, { payMode: 'Split', paid: 100, due: 18 }],
      [{ payMode: 'Cash', paid: '500', paidTouched: true }, 462, { payMode: 'Cash', paid: 462, due: 0, change: 38 }],
      [{ payMode: 'Credit' }, 200, { payMode: 'Credit', paid: 0, due: 200 }],
    ];
    for (const [b, total, want] of cases) {
      const got = settlePayment(bill(b), calc(total));
      for (const k of Object.keys(want)) assert.equal(got[k], want[k], `${JSON.stringify(b)} ${k}`);
    }
  });
  it('refuses parts that are negative, missing or above the total', () => {
    assert.equal(settlePayment(bill({ payMode: 'Split', splits: { Cash: '-1' } }), calc(10)).err, 'Split amounts cannot be negative');
    assert.match(settlePayment(bill({ payMode: 'Split', splits: { Cash: '20' , UPI: '5'} }), calc(10)).err, /The parts add up to ₹25\.00 — more than the bill total ₹10\.00/);
    assert.match(settlePayment(bill({ payMode: 'Split' }), calc(10)).err, /Enter how much came/);
  });
});

describe('small rules', () => {
  it('cash notes: the total, then rounded up to the steps, at most 5', () => {
    assert.deepEqual(cashNotes(462), [462, 470, 500, 2000]);
    assert.deepEqual(cashNotes(0), []);
  });
  it('typed discount counts line and bill discounts, not free lines', () => {
    const b = { lines: [{ rate: 100, qty: 1, disc: 10 }, { rate: 0, qty: 1, free: true }], billDisc: '2' };
    assert.equal(typedDiscPct(b), 12);
  });
  it('held bills keep the newest 8 with the customer and whole rupees', () => {
    let held = [];
    for (let i = 0; i < 10; i++) held = holdBill(held, { n: i }, i ? '' : 'Ramesh', 99.5);
    assert.equal(held.length, 8);
    assert.equal(held[0].label, 'Walk-in · ₹100');
  });
});

describe('billOps', () => {
  it('the bill and every movement as one list: stock by base units, balance, since, points, coupon', () => {
    const settings = readSettings({ prefix: 'INV', locations: ['Shop', 'Godown'] });
    let b = addToBill(newBill('retail', new Date(2025, 5, 2).getTime()), P[1], 1, 12, P);
    b = addToBill(b, P[0], 2, 1, P);
    b = { ...b, customerId: 'c1', payMode: 'Credit' };
    const customer = { id: 'c1', name: 'R', balance: 0, points: 0 };
    const calc = billCalc(b, { settings, products: P, offers: [], customer });
    const pay = settlePayment(b, calc);
    const at = new Date(2025, 5, 2, 10).getTime();
    const { doc, id, ops } = billOps({
      bill: b, calc, pay, n: 7, createdAt: at, settings, customer, user: { id: 'u1', name: 'C' }, loc: 'Godown', places: ['Shop', 'Godown'],
      productOf: (pid) => P.find((p) => p.id === pid), points: { fields: {}, move: 0 },
    });
    assert.equal(id, 'fy2526-000007');
    assert.equal(doc.no, 'INV/25-26/0007');
    assert.equal(doc.due, calc.total);
    assert.deepEqual(ops.slice(1), [
      { op: 'inc', c: 'products', i: 'p2', f: 'stock', n: -12 },
      { op: 'inc', c: 'products', i: 'p2', f: 'stockAt.Godown', n: -12 },
      { op: 'inc', c: 'products', i: 'p1', f: 'stock', n: -2 },
      { op: 'inc', c: 'products', i: 'p1', f: 'stockAt.Godown', n: -2 },
      { op: 'patch', c: 'customers', i: 'c1', d: { balanceSince: at, lastRates: ops[5].d.lastRates } },
      { op: 'inc', c: 'customers', i: 'c1', f: 'balance', n: calc.total },
    ]);
    assert.deepEqual(Object.keys(ops[5].d.lastRates).sort(), ['p1|1', 'p2|12']);
  });
});
