import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  uid, newId, alertId, batchId, counterKey, numberedId, printedNo, inStoreBarcode, ean13CheckDigit,
  partySnapshot, shopSnapshot, walkInParty, isInterstate, isCounterField, stockAtPath, canMove,
  canCancelInvoice, stockProblems, returnProblems, invoiceProblems, rememberRate, datedNow, dueDateOf,
  validTillOf, COLLECTIONS, ID_PREFIX, DAY_MS,
} from './records.js';
import { calcBill } from './gst.js';
import { DEFAULT_SETTINGS } from './settings.js';

const at = (y, mo, d, h = 12) => new Date(y, mo - 1, d, h).getTime();

describe('ids', () => {
  it('uid is time in base 36 and six random characters, unique', () => {
    const now = at(2025, 9, 5);
    const ids = new Set();
    for (let i = 0; i < 2000; i++) {
      const id = uid(now);
      assert.match(id, /^[0-9a-z]+$/);
      assert.equal(id.slice(0, -6), now.toString(36));
      ids.add(id);
    }
    assert.equal(ids.size, 2000);
  });

  it('prefixes ids by collection', () => {
    for (const [collection, prefix] of Object.entries(ID_PREFIX)) {
      assert.ok(COLLECTIONS.includes(collection), collection);
      assert.ok(newId(collection).startsWith(prefix));
    }
    assert.equal(newId('invoices'), null);
    assert.match(alertId(at(2025, 9, 5)), new RegExp(`^al${at(2025, 9, 5).toString(36)}[0-9a-z]{4}$`));
    assert.equal(batchId('p1', 'B/12 #3'), 'p1_B-12--3');
    assert.equal(batchId('p1', 'LOT_7.a-1'), 'p1_LOT_7.a-1');
  });
});

describe('numbering', () => {
  const march31 = at(2025, 3, 31, 23);
  const april1 = at(2025, 4, 1, 0);

  it('gives every series its counter key, id and printed number', () => {
    const cases = [
      ['invoice', {}, 'fy2526', 'fy2526-000148', 'INV/25-26/0148'],
      ['invoice', { prefix: '' }, 'fy2526', 'fy2526-000148', '25-26/0148'],
      ['invoice', { prefix: 'SHOP/' }, 'fy2526', 'fy2526-000148', 'SHOP/25-26/0148'],
      ['credit', {}, 'cnfy2526', 'cnfy2526-000148', 'CN/25-26/0148'],
      ['quote', {}, 'qtfy2526', 'qtfy2526-000148', 'QT/25-26/0148'],
      ['order', {}, 'sofy2526', 'sofy2526-000148', 'SO/25-26/0148'],
      ['challan', {}, 'dcfy2526', 'dcfy2526-000148', 'DC/25-26/0148'],
      ['debit', {}, 'dnfy2526', 'dnfy2526-000148', 'DN/25-26/0148'],
      ['voucher', { type: 'receipt' }, 'vchreceiptfy2526', null, 'RV/25-26/0148'],
      ['voucher', { type: 'journal' }, 'vchjournalfy2526', null, 'JV/25-26/0148'],
      ['po', {}, 'po', null, 'PO-0148'],
    ];
    for (const [kind, opts, key, id, no] of cases) {
      assert.equal(counterKey(kind, april1, opts), key, kind);
      assert.equal(numberedId(kind, april1, 148), id, kind);
      assert.equal(printedNo(kind, april1, 148, opts), no, kind);
    }
    assert.equal(counterKey('barcode'), 'barcodeSeq');
  });

  it('takes the series of the document date', () => {
    assert.equal(counterKey('invoice', march31), 'fy2425');
    assert.equal(counterKey('invoice', april1), 'fy2526');
    assert.equal(printedNo('invoice', march31, 1), 'INV/24-25/0001');
    assert.equal(printedNo('credit', { key: 'fy2526', label: '25-26' }, 3), 'CN/25-26/0003');
  });

  it('prints numbers above 9999 in full and keeps ids at six digits', () => {
    assert.equal(printedNo('invoice', april1, 10000), 'INV/25-26/10000');
    assert.equal(numberedId('invoice', april1, 10000), 'fy2526-010000');
  });

  it('refuses unknown series', () => {
    assert.throws(() => counterKey('bill', april1));
    assert.throws(() => counterKey('voucher', april1, { type: 'sales' }));
  });

  it('makes valid in-store EAN-13 barcodes', () => {
    // Published EAN-13 codes with their check digits.
    for (const code of ['4006381333931', '9780306406157', '5901234123457']) {
      assert.equal(ean13CheckDigit(code.slice(0, 12)), code[12], code);
    }
    assert.equal(inStoreBarcode(1), '2000000000015');
    assert.equal(inStoreBarcode(123456789).slice(0, 12), '200123456789');
    assert.equal(inStoreBarcode(0), null);
    assert.equal(inStoreBarcode(1e9), null);
  });
});

describe('snapshots', () => {
  it('copies the customer, or the walk-in party in the shop state', () => {
    const customer = { id: 'c1', name: 'Ravi', phone: '98', gstin: '27abcde1234f2zk', state: '27', address: 'Pune', balance: 5 };
    assert.deepEqual(partySnapshot(customer, '24'), { name: 'Ravi', phone: '98', gstin: '27ABCDE1234F2ZK', state: '27', address: 'Pune' });
    const walkIn = partySnapshot(null, '24');
    assert.deepEqual(walkIn, walkInParty('24'));
    assert.equal(walkIn.name, 'Walk-in customer');
    assert.equal(isInterstate(walkIn.state, '24'), false);
    assert.equal(isInterstate('27', '24'), true);
    assert.equal(isInterstate('27', '24', false), false);
    assert.equal(isInterstate('', '24'), false);
  });

  it('copies the shop per kind of document', () => {
    const settings = { ...DEFAULT_SETTINGS, shopName: 'Shree', upiId: 'shree@upi' };
    const bill = shopSnapshot(settings);
    assert.deepEqual(Object.keys(bill).sort(),
      ['address', 'bankDetails', 'email', 'gstin', 'name', 'paper', 'phone', 'state', 'terms', 'thankYou', 'upiId'].sort());
    assert.equal(bill.name, 'Shree');
    assert.equal('upiId' in shopSnapshot(settings, 'quote'), false);
    const challan = shopSnapshot(settings, 'challan');
    assert.equal(challan.terms + challan.thankYou, '');
  });
});

describe('counter fields', () => {
  it('knows which paths change only by increments', () => {
    const cases = [
      ['products', 'stock', true], ['products', 'stockAt.Godown', true], ['products', 'stockAt', false],
      ['products', 'stockAt.a.b', false], ['products', 'retail', false], ['customers', 'balance', true],
      ['customers', 'points', true], ['suppliers', 'balance', true], ['offers', 'used', true],
      ['batches', 'qty', true], ['invoices', 'total', false],
    ];
    for (const [c, path, want] of cases) assert.equal(isCounterField(c, path), want, `${c}.${path}`);
    assert.equal(stockAtPath('Godown'), 'stockAt.Godown');
    assert.equal(stockAtPath('St. Mary Rd'), null);
    assert.equal(stockAtPath(''), null);
  });
});

describe('document dates', () => {
  it('dates a document on the chosen day at the current clock time', () => {
    const now = at(2025, 9, 5, 14);
    const got = datedNow('2025-09-01', now);
    assert.equal(got.day, '2025-09-01');
    assert.equal(new Date(got.createdAt).getHours(), 14);
    assert.equal(got.createdAt, now - 4 * DAY_MS);
    assert.deepEqual(datedNow('', now), { createdAt: now, day: '2025-09-05' });
    assert.equal(dueDateOf(now, 15), now + 15 * DAY_MS);
    assert.equal(validTillOf(now, 0), now + 7 * DAY_MS);
    assert.equal(validTillOf(now, 3), now + 3 * DAY_MS);
  });
});

describe('lifecycle', () => {
  it('allows only the documented status moves', () => {
    const cases = [
      ['invoices', 'active', 'cancelled', true], ['invoices', 'cancelled', 'active', false],
      ['quotes', 'open', 'billed', true], ['quotes', 'billed', 'open', false],
      ['challans', 'open', 'cancelled', true], ['pos', 'open', 'part', true], ['pos', 'part', 'done', true],
      ['pos', 'done', 'cancelled', false], ['transfers', 'sent', 'received', true],
    ];
    for (const [c, from, to, want] of cases) assert.equal(canMove(c, from, to), want, `${c} ${from}→${to}`);
    assert.equal(canCancelInvoice({ status: 'active' }), true);
    assert.equal(canCancelInvoice({ status: 'active', retQty: [0, 1] }), false);
    assert.equal(canCancelInvoice({ status: 'cancelled' }), false);
  });
});

describe('invariants', () => {
  it('stock agrees with the places', () => {
    const places = ['Shop', 'Godown'];
    assert.deepEqual(stockProblems({ stock: 10, stockAt: { Shop: 4, Godown: 6 } }, places), []);
    assert.deepEqual(stockProblems({ stock: 10 }, places), [], 'no stockAt: all at the first place');
    assert.deepEqual(stockProblems({ stock: 10, stockAt: { Shop: 9 } }, ['Shop']), [], 'one place');
    assert.equal(stockProblems({ stock: 10, stockAt: { Shop: 4, Godown: 5 } }, places).length, 1);
  });

  it('returns stay within what was sold', () => {
    const doc = { lines: [{ qty: 2 }, { qty: 1.5 }] };
    assert.deepEqual(returnProblems({ ...doc, retQty: [2, 1.5] }), []);
    assert.equal(returnProblems({ ...doc, retQty: [3, 0] }).length, 1);
    assert.equal(returnProblems({ ...doc, retQty: [0, 0, 1] }).length, 1);
  });

  it('a bill built from calcBill holds; a tampered one does not', () => {
    const calc = calcBill([{ qty: 3, rate: 85.4, gst: 5 }, { qty: 1, rate: 99.99, gst: 18 }], { roundOff: true, billDisc: 7 });
    const bill = {
      ...calc, status: 'active', payMode: 'Split', splits: [{ mode: 'Cash', amt: 200 }, { mode: 'UPI', amt: 100 }],
      paid: 300, due: Math.round((calc.total - 300) * 100) / 100, interstate: false, retQty: [1, 0],
    };
    assert.deepEqual(invoiceProblems(bill), []);
    const broken = [
      { due: 0 }, { paid: calc.total + 1 }, { cgst: calc.cgst + 0.01 }, { total: calc.total + 1 }, { interstate: true },
      { splits: [{ mode: 'Credit', amt: 300 }] }, { retQty: [4, 0] }, { status: 'cancelled' }, { status: 'void' },
    ];
    for (const change of broken) assert.notDeepEqual(invoiceProblems({ ...bill, ...change }), [], JSON.stringify(change));
  });
});

describe('rememberRate', () => {
  it('keeps the newest 400 rates', () => {
    let rates = {};
    for (let i = 0; i < 405; i++) rates = rememberRate(rates, `p${i}`, 1, 10 + i, 1000 + i);
    assert.equal(Object.keys(rates).length, 400);
    assert.equal(rates['p0|1'], undefined);
    assert.deepEqual(rates['p404|1'], { r: 414, t: 1404 });
    rates = rememberRate(rates, 'p5', 12, 99.999, 5000);
    assert.deepEqual(rates['p5|12'], { r: 100, t: 5000 });
  });
});
