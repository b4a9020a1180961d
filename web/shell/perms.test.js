import { test } from 'node:test';
import assert from 'node:assert/strict';
import { roleCan, PERMISSIONS, permLabel, screenAllowed, SCREENS } from './perms.js';

test('the table has the nineteen permissions with their defaults', () => {
  assert.equal(PERMISSIONS.length, 19);
  assert.equal(permLabel('credit.give'), 'Give credit (udhaar)');
  const cashier = PERMISSIONS.filter((p) => p.cashier).map((p) => p.key);
  assert.deepEqual(cashier, ['bill', 'credit.give', 'payments', 'customers.edit', 'quotes', 'labels', 'expenses', 'cash.close']);
  const salesman = PERMISSIONS.filter((p) => p.salesman).map((p) => p.key);
  assert.deepEqual(salesman, ['customers.edit', 'quotes']);
  assert.ok(PERMISSIONS.every((p) => p.manager));
});

test('the owner may do everything; others take the shop choice, else the default', () => {
  const s = { perms: { cashier: { reports: true, bill: false }, manager: { settings: false, reports: 'yes' } } };
  assert.equal(roleCan('owner', 'anything', s), true);
  assert.equal(roleCan('cashier', 'reports', s), true);
  assert.equal(roleCan('cashier', 'bill', s), false);
  assert.equal(roleCan('cashier', 'payments', s), true);
  assert.equal(roleCan('manager', 'settings', s), false);
  assert.equal(roleCan('manager', 'reports', s), true); // not a true/false value: the default
  assert.equal(roleCan('salesman', 'bill', {}), false);
  assert.equal(roleCan('salesman', 'quotes', undefined), true);
  assert.equal(roleCan('', 'quotes', {}), false);
  assert.equal(roleCan('cashier', 'no.such', {}), false);
});

const ctx = (role, perms, mode = 'server') => ({ role, mode, can: (p) => roleCan(role, p, { perms }) });

test('screens follow the navigation rules', () => {
  const cashier = SCREENS.filter((s) => screenAllowed(s, ctx('cashier')));
  assert.deepEqual(cashier, ['home', 'bill', 'invoices', 'online', 'quotes', 'products', 'inventory', 'customers', 'cash', 'settings', 'help']);
  const salesman = SCREENS.filter((s) => screenAllowed(s, ctx('salesman')));
  assert.deepEqual(salesman, ['home', 'bill', 'quotes', 'products', 'customers', 'settings', 'help']);
  assert.deepEqual(SCREENS.filter((s) => screenAllowed(s, ctx('manager'))), [...SCREENS]);
  const m = SCREENS.filter((s) => screenAllowed(s, ctx('manager', { manager: { reports: false, accounts: false } })));
  assert.ok(!m.includes('reports') && !m.includes('accounts'));
  // accounts never for a cashier, even when allowed
  assert.equal(screenAllowed('accounts', ctx('cashier', { cashier: { accounts: true } })), false);
  assert.equal(screenAllowed('online', ctx('owner', {}, 'local')), false);
  assert.equal(screenAllowed('staff', ctx('cashier'), (x) => x.role === 'owner'), false);
  assert.equal(screenAllowed('staff', ctx('owner'), (x) => x.role === 'owner'), true);
});
