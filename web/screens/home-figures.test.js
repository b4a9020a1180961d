import { test } from 'node:test';
import assert from 'node:assert/strict';
import { homeFigures } from './home-figures.js';
import { ymd } from '../lib/dates.js';

const now = new Date(2025, 8, 10, 15, 0).getTime();
const today = ymd(new Date(now));
const yesterday = ymd(new Date(2025, 8, 9));
const DAY = 86_400_000;

test("today's sales, the difference to yesterday, and my bills", () => {
  const recent = [
    { day: today, total: 100, status: 'active', by: { id: 'u1' } },
    { day: today, total: 50.5, status: 'active', by: { id: 'u2' } },
    { day: today, total: 999, status: 'cancelled', by: { id: 'u1' } },
    { day: yesterday, total: 200, status: 'active' },
  ];
  const f = homeFigures({ recent, now, meId: 'u1' });
  assert.deepEqual(f.today, { count: 2, total: 150.5, diff: -49.5 });
  assert.deepEqual(f.mine, { count: 1, total: 100 });
});

test('to collect: balances above ₹0.004, and those owing for over 30 days', () => {
  const customers = [
    { name: 'A', balance: 100, balanceSince: now - 31 * DAY },
    { name: 'B', balance: 0.004 },
    { name: 'C', balance: 20.25, balanceSince: now - 5 * DAY },
    { name: 'D', balance: -50 },
    { name: 'E', balance: 1, balanceSince: now - 40 * DAY },
    { name: 'F', balance: 1, balanceSince: now - 60 * DAY },
  ];
  const f = homeFigures({ customers, now });
  assert.deepEqual(f.collect, { total: 122.25, count: 4, late: 3 });
  assert.deepEqual(f.lateCustomers, { count: 3, names: ['A', 'E'], more: 1 });
});

test('items running low: active, stock tracked, alert level above 0, stock at or under it', () => {
  const products = [
    { name: 'Soap', stock: 2, minStock: 5 },
    { name: 'Oil', stock: 5, minStock: 5 },
    { name: 'Rice', stock: 6, minStock: 5 },
    { name: 'Old', stock: 0, minStock: 5, active: false },
    { name: 'Service', stock: 0, minStock: 5, trackStock: false },
    { name: 'Salt', stock: 0, minStock: 0 },
    { name: 'Tea', stock: -1, minStock: 1 },
  ];
  const f = homeFigures({ products, now });
  assert.deepEqual(f.lowStock, { count: 3, names: ['Soap', 'Oil'], more: 1 });
});
