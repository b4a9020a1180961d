import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { billAlerts, raiseAlert, checkBillAlerts } from './alerts.js';

const by = { id: 'u1', name: 'Ravi' };
const bill = (lines, extra = {}) => ({ no: 'INV/25-26/0007', by, billDisc: 0, pointsValue: 0, lines, ...extra });

describe('billAlerts', () => {
  it('raises a discount alert from the alert level on, points not counted', () => {
    const cases = [
      // lines, bill fields, alert text or null (level 15 %)
      [[{ rate: 100, qty: 2, disc: 10 }], { billDisc: 9 }, null],
      [[{ rate: 100, qty: 2, disc: 10 }], { billDisc: 10 }, 'INV/25-26/0007: discount ₹30.00 (15%) by Ravi'],
      [[{ rate: 100, qty: 1 }], { billDisc: 50, pointsValue: 40 }, null],
      [[{ rate: 100, qty: 1 }, { rate: 0, qty: 3, free: true }], { billDisc: 20, by: null }, 'INV/25-26/0007: discount ₹20.00 (20%) by —'],
      [[{ rate: 0, qty: 1, free: true }], { billDisc: 0 }, null],
    ];
    for (const [lines, extra, want] of cases) {
      const got = billAlerts(bill(lines, extra), { alertDisc: 15 }).filter((a) => a.type === 'discount');
      assert.deepEqual(got.map((a) => a.text), want ? [want] : [], JSON.stringify(extra));
    }
  });

  it('names the paid lines sold under cost per base unit', () => {
    const lines = [
      { name: 'Oil', qty: 2, factor: 1, taxable: 180, cost: 95 }, // 90 a litre
      { name: 'Rice', qty: 1, factor: 10, taxable: 499.9, cost: 50 }, // 49.99: within a paisa
      { name: 'Dal', qty: 1, factor: 1, taxable: 10, cost: '' },
      { name: 'Biscuit', qty: 1, factor: 1, taxable: 0, cost: 7, free: true },
      { name: 'Ghee', qty: 1, factor: 1, taxable: 400, cost: 420 },
    ];
    const got = billAlerts(bill(lines.map((l) => ({ ...l, rate: 1 }))), { alertDisc: 100 });
    assert.deepEqual(got, [{ type: 'belowcost', text: 'INV/25-26/0007: sold below cost — Oil, Ghee', ref: 'INV/25-26/0007' }]);
  });
});

describe('raiseAlert', () => {
  it('writes with the team feature on, ignores failures, writes nothing with it off', async () => {
    const puts = [];
    const store = { put: async (c, id, d) => puts.push([c, id, d]) };
    const id = await raiseAlert(store, { off: [] }, { type: 'cancel', text: 'x' }, by, 1000);
    assert.match(id, /^alrs/);
    assert.deepEqual(puts, [['alerts', id, { at: 1000, type: 'cancel', text: 'x', ref: '', by, seen: false }]]);
    assert.equal(await raiseAlert(store, { off: ['team'] }, { type: 'cancel', text: 'y' }, by), null);
    const broken = { put: async () => { throw new Error('offline'); } };
    assert.equal(await raiseAlert(broken, {}, { type: 'cancel', text: 'z' }, by), null);
    assert.equal(puts.length, 1);
    const ids = await checkBillAlerts(store, bill([{ rate: 100, qty: 1, disc: 50, taxable: 50, cost: 60, name: 'Tea' }]), { alertDisc: 15 });
    assert.deepEqual(puts.slice(1).map(([, , d]) => d.type), ['discount', 'belowcost']);
    assert.equal(ids.length, 2);
  });
});
