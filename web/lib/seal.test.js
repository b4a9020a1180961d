import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { seal, unseal, fromB64url, canSeal } from './seal.js';

describe('seal', () => {
  it('round-trips a bill with Hindi text, compressed', async () => {
    const value = { v: 1, kind: 'bill', shop: { name: 'श्री गणेश & Sons' }, html: '<p>x</p>'.repeat(500) };
    const { blob, key } = await seal(value);
    assert.doesNotMatch(blob + key, /[+/=]/);
    assert.equal(fromB64url(key).length, 32);
    const bytes = fromB64url(blob);
    assert.equal(bytes[0], 1);
    assert.ok(bytes.length < 1000, 'gzip shrinks repeated markup');
    assert.deepEqual(await unseal(blob, key), value);
  });

  it('a wrong key or a changed byte does not open', async () => {
    const { blob, key } = await seal({ a: 1 });
    const other = await seal({ a: 1 });
    await assert.rejects(unseal(blob, other.key));
    const bytes = fromB64url(blob);
    bytes[20] ^= 1;
    const bad = Buffer.from(bytes).toString('base64url');
    await assert.rejects(unseal(bad, key));
  });

  it('refuses without the crypto functions', async () => {
    assert.equal(canSeal({}), false);
    await assert.rejects(seal({}, {}), { message: 'This browser cannot make bill links' });
  });
});
