import { test } from 'node:test';
import assert from 'node:assert/strict';
import { jumpResults, allWords } from './jump.js';

test('every word must appear, ignoring case', () => {
  assert.equal(allWords('soap lux', ['Lux Soap 100g']), true);
  assert.equal(allWords('soap dove', ['Lux Soap 100g']), false);
  assert.equal(allWords('  ', ['x']), false);
});

test('screens, then items, customers and bills, in that order and with their limits', () => {
  const products = Array.from({ length: 12 }, (_, i) => ({ id: 'p' + i, name: 'Rice ' + i, retail: 50, stock: i, active: i !== 3 }));
  products.push({ id: 'px', name: 'Oil', barcode: '8901', altCodes: ['RICE-ALT'] });
  const customers = Array.from({ length: 8 }, (_, i) => ({ id: 'c' + i, name: 'Riya ' + i, phone: '98' + i, balance: 10 }));
  const rows = jumpResults('ri', { screens: [{ id: 'reports', label: 'Reports' }, { id: 'home', label: 'Home' }], products, customers });
  assert.deepEqual(rows.map((r) => r.kind), ['item', 'item', 'item', 'item', 'item', 'item', 'item', 'item',
    'customer', 'customer', 'customer', 'customer', 'customer', 'customer']);
  assert.ok(!rows.some((r) => r.id === 'p3'));
  const rep = jumpResults('rep', { screens: [{ id: 'reports', label: 'Reports' }] });
  assert.deepEqual(rep.map((r) => r.id), ['reports']);
  assert.deepEqual(jumpResults('rice-alt', { screens: [], products }).map((r) => r.id), ['px']);
});

test('bills only when the query holds a digit and bills are given', () => {
  const bills = Array.from({ length: 500 }, (_, i) => ({ id: 'b' + i, no: `INV/25-26/${String(i).padStart(4, '0')}`, total: 100, createdAt: 0, customer: { name: 'X' } }));
  assert.equal(jumpResults('INV', { screens: [], bills }).length, 0);
  const r = jumpResults('004', { screens: [], bills });
  assert.equal(r.length, 6);
  assert.equal(r[0].kind, 'bill');
  assert.equal(jumpResults('0450', { screens: [], bills }).length, 0); // beyond the latest 400
  assert.equal(jumpResults('004', { screens: [] }).length, 0);
});

test('at most 24 rows', () => {
  const screens = Array.from({ length: 30 }, (_, i) => ({ id: 's' + i, label: 'Screen ' + i }));
  assert.equal(jumpResults('screen', { screens }).length, 24);
});
