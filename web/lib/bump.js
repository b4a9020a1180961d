// `bump`: the one way a counter field (stock, balances, points, coupon uses,
// batch quantities) changes. Works with any storage adapter: an atomic
// `inc` when the adapter has one, else read, add and patch.

import { num, r2 } from './money.js';

/**
 * @typedef {object} Storage the storage interface every adapter offers
 * @property {(c: string, id: string) => Promise<object|null>} get
 * @property {(c: string, id: string, d: object) => Promise<unknown>} put
 * @property {(c: string, id: string, d: object) => Promise<unknown>} patch
 * @property {(c: string, q: object) => Promise<object[]>} query
 * @property {(key: string) => Promise<number>} nextCounter
 * @property {(c: string, id: string, field: string, n: number) => Promise<number>} [inc]
 *   atomic add (server adapter), resolves to the new value
 */

/** Whether an error says the document is gone (HTTP 404 or the store's "missing"). */
export function isMissing(err) {
  return err?.status === 404 || err?.code === 'missing';
}

/**
 * Adds `delta` to a counter field (a dotted path of at most one dot, such as
 * `stockAt.Godown`) and returns the new value; null when nothing was done:
 * a zero delta, or a document that no longer exists.
 * @param {Storage} store
 * @param {string} collection
 * @param {string} id
 * @param {string} field
 * @param {number} delta
 * @returns {Promise<number|null>}
 */
export async function bump(store, collection, id, field, delta) {
  const n = num(delta);
  if (n === 0) return null;
  if (typeof store.inc === 'function') {
    try {
      return num(await store.inc(collection, id, field, n));
    } catch (err) {
      if (isMissing(err)) return null;
      throw err;
    }
  }
  // Adapters without `inc` (local preview, hosted page store) have no atomic
  // add; read, add and patch is the best they offer.
  const doc = await store.get(collection, id);
  if (!doc) return null;
  const [top, key] = field.split('.');
  if (key === undefined) {
    const v = r2(num(doc[top]) + n);
    await store.patch(collection, id, { [top]: v });
    return v;
  }
  const nested = doc[top] && typeof doc[top] === 'object' ? doc[top] : {};
  const v = r2(num(nested[key]) + n);
  await store.patch(collection, id, { [top]: { ...nested, [key]: v } });
  return v;
}
