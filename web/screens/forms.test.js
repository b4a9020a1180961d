import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setupProblem } from './setup.js';
import { resetProblem } from './login.js';
import { staffProblem, rolesOffered } from './staff.js';

test('first setup checks, in order', () => {
  assert.equal(setupProblem({ shop: ' ', owner: 'Asha', pin: '1', pin2: '2' }), 'Enter shop name and your name');
  assert.equal(setupProblem({ shop: 'S', owner: '', pin: '1234', pin2: '1234' }), 'Enter shop name and your name');
  assert.equal(setupProblem({ shop: 'S', owner: 'A', pin: '12a4', pin2: '12a4' }), 'PIN must be 4 to 8 digits');
  assert.equal(setupProblem({ shop: 'S', owner: 'A', pin: '123456789', pin2: '123456789' }), 'PIN must be 4 to 8 digits');
  assert.equal(setupProblem({ shop: 'S', owner: 'A', pin: '1234', pin2: '1235' }), 'The two PINs are different');
  assert.equal(setupProblem({ shop: 'S', owner: 'A', pin: '1234', pin2: '1234' }), '');
});

test('owner PIN reset checks, in order', () => {
  assert.equal(resetProblem({ code: '', pin: '1', pin2: '2' }), 'Type the code');
  assert.equal(resetProblem({ code: 'QZR1-X', pin: '123', pin2: '123' }), 'The new PIN must be 4 to 8 digits');
  assert.equal(resetProblem({ code: 'QZR1-X', pin: '1234', pin2: '4321' }), 'The two PINs are different');
  assert.equal(resetProblem({ code: 'QZR1-X', pin: '1234', pin2: '1234' }), '');
});

test('staff checks: a name, a PIN for a new user, 4–8 digits, commission 0–100 with the team switch', () => {
  assert.equal(staffProblem({ name: ' ', pin: '', isNew: true, commission: 0, team: false }), 'Enter a name');
  assert.equal(staffProblem({ name: 'R', pin: '', isNew: true, commission: 0, team: false }), 'Choose a PIN for the new staff member');
  assert.equal(staffProblem({ name: 'R', pin: '', isNew: false, commission: 0, team: false }), '');
  assert.equal(staffProblem({ name: 'R', pin: '12', isNew: false, commission: 0, team: false }), 'PIN must be 4 to 8 digits');
  assert.equal(staffProblem({ name: 'R', pin: '1234', isNew: true, commission: 101, team: true }), 'Commission must be 0 to 100');
  assert.equal(staffProblem({ name: 'R', pin: '1234', isNew: true, commission: 101, team: false }), '');
});

test('the salesman role only with the team switch on, or for a salesman already', () => {
  assert.deepEqual(rolesOffered('cashier', false), ['cashier', 'manager', 'owner']);
  assert.deepEqual(rolesOffered('cashier', true), ['cashier', 'salesman', 'manager', 'owner']);
  assert.deepEqual(rolesOffered('salesman', false), ['cashier', 'salesman', 'manager', 'owner']);
});
