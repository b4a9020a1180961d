import { test } from 'node:test';
import assert from 'node:assert/strict';
import { syncText, watchErrorText, greeting, longDate, clockTime, looksLikeReceiptPrinter, newPrinters, pinOk } from './status.js';

test('the sync line', () => {
  assert.equal(syncText({ mode: 'local', syncErr: 'x', synced: true }), 'Preview — saved in this browser only');
  assert.equal(syncText({ mode: 'server', syncErr: 'Reconnecting to the main computer…', synced: true }), 'Reconnecting to the main computer…');
  assert.equal(syncText({ mode: 'server', syncErr: '', synced: true }), 'Saved on main computer');
  assert.equal(syncText({ mode: 'db', syncErr: '', synced: true }), 'Saved & synced');
  assert.equal(syncText({ mode: 'server', syncErr: '', synced: false }), 'Connecting…');
});

test('watch errors: only those without an HTTP status stop live updates', () => {
  assert.equal(watchErrorText({ code: 'offline' }), 'Live updates stopped (offline). Reload the page to reconnect.');
  assert.equal(watchErrorText({ code: 'role', status: 403 }), null);
});

test('greeting by hour', () => {
  assert.equal(greeting(0), 'Good morning');
  assert.equal(greeting(11), 'Good morning');
  assert.equal(greeting(12), 'Good afternoon');
  assert.equal(greeting(16), 'Good afternoon');
  assert.equal(greeting(17), 'Good evening');
});

test('dates and times as Indian English writes them', () => {
  assert.equal(longDate(new Date(2025, 4, 5, 9, 7).getTime()), 'Monday, 5 May 2025');
  assert.equal(clockTime(new Date(2025, 4, 5, 9, 7).getTime()), '9:07 am');
  assert.equal(clockTime(new Date(2025, 4, 5, 0, 30).getTime()), '12:30 am');
  assert.equal(clockTime(new Date(2025, 4, 5, 12, 0).getTime()), '12:00 pm');
  assert.equal(clockTime(new Date(2025, 4, 5, 18, 45).getTime()), '6:45 pm');
});

test('receipt printers by name', () => {
  for (const n of ['EPSON_TM-T82', 'POS-80', 'Thermal1', 'TVS RP 3160', 'rp3200', 'XP-58', 'Printer 80 mm', 'x58MM', 'receipt'])
    assert.equal(looksLikeReceiptPrinter(n), true, n);
  for (const n of ['HP_LaserJet', 'Canon_G2010', '', null]) assert.equal(looksLikeReceiptPrinter(n), false, String(n));
});

test('new printers are those not seen before', () => {
  assert.deepEqual(newPrinters(['A', 'B', 'A', '', 3, 'C'], ['B']), ['A', 'C']);
  assert.deepEqual(newPrinters(null, null), []);
});

test('a PIN is 4 to 8 digits and nothing else', () => {
  for (const p of ['1234', '12345678', '0000']) assert.equal(pinOk(p), true, p);
  for (const p of ['123', '123456789', '12a4', ' 1234', '', null, '١٢٣٤']) assert.equal(pinOk(p), false, String(p));
});
