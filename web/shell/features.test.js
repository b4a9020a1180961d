import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOP_TYPES, OPTIONAL_FEATS, offFor, featOn } from './features.js';

test('shop types switch off what that kind of shop does not use', () => {
  assert.equal(SHOP_TYPES.length, 9);
  assert.deepEqual(offFor('pharmacy'), ['scale']);
  assert.deepEqual(offFor('clothing'), ['scale', 'batch']);
  assert.deepEqual(offFor('hardware'), ['batch']);
  assert.deepEqual(offFor('grocery'), []);
  assert.deepEqual(offFor('nonsense'), []);
  const t = offFor('wholesale');
  t.push('x');
  assert.deepEqual(offFor('wholesale'), ['scale']);
});

test('a feature is on unless off lists it', () => {
  assert.deepEqual(OPTIONAL_FEATS.map((f) => f.key), ['scale', 'batch', 'loyalty', 'labels', 'reminders', 'team']);
  assert.equal(featOn({ off: ['team'] }, 'team'), false);
  assert.equal(featOn({ off: ['team'] }, 'batch'), true);
  assert.equal(featOn({}, 'team'), true);
  assert.equal(featOn(null, 'team'), true);
});
