// Places of the business and the one way stock moves. Every bill, return,
// purchase, count, adjustment and transfer changes stock through
// `moveStock` and the batch functions, and they change the counter fields
// `products.stock`, `products.stockAt.<place>` and `batches.qty` only by
// increments, so counters working at the same time never overwrite each
// other's changes. Written against the storage interface, so the same code
// runs in the page and under node.

import { num, r2 } from './money.js';
import { stockAtPath } from './records.js';
import { cleanPlaces } from './settings.js';
import { bump, isMissing } from './bump.js';

/** @typedef {import('./types.js').Product} Product */
/** @typedef {import('./types.js').BatchTake} BatchTake */
/** @typedef {import('./bump.js').Storage} Storage */

/** The places of the business from the settings: trimmed names, none empty or repeated. */
export function placesOf(settings) {
  return cleanPlaces(settings?.locations ?? []);
}

/**
 * The places this installation sells from: all places, or with branches
 * only this branch's own places among them.
 * @param {string[]} places
 * @param {string[]|null} [ownPlaces] this branch's places; null without branches
 */
export function sellingPlaces(places, ownPlaces = null) {
  return Array.isArray(ownPlaces) ? places.filter((p) => ownPlaces.includes(p)) : places;
}

/**
 * This counter's place: the one it remembers (`xj.loc`) when it is one of
 * the places it sells from, else the first of them; "" without places.
 */
export function counterPlace(places, remembered) {
  return places.includes(remembered) ? remembered : places[0] ?? '';
}

/**
 * A product's stock at a place: its `stockAt` entry; a product without
 * `stockAt` has all its stock at the first place and none elsewhere.
 * @param {Product} product
 * @param {string} place
 * @param {string[]} places
 */
export function stockAt(product, place, places) {
  if (product?.stockAt && typeof product.stockAt === 'object') return num(product.stockAt[place]);
  return place === places[0] ? num(product?.stock) : 0;
}

/**
 * Stock this installation can sell: with branches the sum over its own
 * places, else the product's whole `stock`.
 * @param {Product} product
 * @param {string[]} places
 * @param {string[]|null} [ownPlaces] this branch's places; null without branches
 */
export function stkHere(product, places, ownPlaces = null) {
  if (!Array.isArray(ownPlaces)) return num(product?.stock);
  return r2(sellingPlaces(places, ownPlaces).reduce((s, place) => s + stockAt(product, place, places), 0));
}

const valueOf = (v) => (typeof v === 'function' ? v() : v);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A batch without expiry sorts after every dated one. */
const expiryKey = (b) => String(b?.expiry || '') || '9999';

/**
 * The stock movements over one store.
 * @param {object} deps
 * @param {Storage} deps.store
 * @param {string[]|(() => string[])} deps.places the places of the business (live settings: pass a function)
 * @param {string|(() => string)} deps.here this counter's place
 * @param {number} [deps.waitMs] how long to wait for another counter giving a product its places
 */
export function createStock({ store, places, here, waitMs = 4000 }) {
  const placeList = () => valueOf(places) ?? [];

  /**
   * With two or more places, gives a product without `stockAt` the entry
   * first place = `stock`, read fresh from the store. Only one counter does
   * it: the one that draws number 1 from the product's own number series;
   * the others wait until the entry is there, so no stock move falls between
   * reading `stock` and writing the entry.
   * @param {string} pid
   * @param {Product|null} [fresh] the product just read from the store
   */
  async function ensureLocs(pid, fresh = null) {
    const ps = placeList();
    if (ps.length < 2) return;
    let p = fresh ?? (await store.get('products', pid));
    if (!p || p.stockAt) return;
    const first = stockAtPath(ps[0]);
    if (!first) throw new TypeError(`"${ps[0]}" cannot be a place name`);
    const n = await store.nextCounter(`locs-${pid}`);
    if (n !== 1) {
      for (let waited = 0; waited < waitMs; waited += 50) {
        await sleep(50);
        p = await store.get('products', pid);
        if (!p || p.stockAt) return;
      }
      // The counter that drew 1 never finished (it went offline); give the
      // product its places here rather than leave its stock unmovable.
    } else {
      p = await store.get('products', pid);
      if (!p || p.stockAt) return;
    }
    // An increment from nothing makes the entry the whole stock (an increment
    // of 0 still writes the entry).
    try {
      if (typeof store.inc === 'function') await store.inc('products', pid, first, num(p.stock));
      else await store.patch('products', pid, { stockAt: { [ps[0]]: num(p.stock) } });
    } catch (err) {
      if (!isMissing(err)) throw err;
    }
  }

  /**
   * The one stock movement: nothing for a zero delta or a product that does
   * not track stock (or no longer exists); otherwise `stock` moves by delta
   * and, with two or more places, so does `stockAt.<place>` (this counter's
   * place when none is given). Resolves to whether stock moved.
   * @param {string} pid
   * @param {number} delta base units, negative to take out
   * @param {string} [place]
   */
  async function moveStock(pid, delta, place) {
    const d = r2(num(delta));
    if (d === 0) return false;
    const ps = placeList();
    let path = null;
    if (ps.length >= 2) {
      const at = place || valueOf(here) || ps[0];
      path = stockAtPath(at);
      if (!path) throw new TypeError(`"${at}" cannot be a place name`);
    }
    const p = await store.get('products', pid);
    if (!p || p.trackStock === false) return false;
    if (path) await ensureLocs(pid, p);
    await bump(store, 'products', pid, 'stock', d);
    if (path) await bump(store, 'products', pid, path, d);
    return true;
  }

  /**
   * Takes stock out of the product's batches, earliest expiry first, and
   * returns what it took from each. When the batches hold less than
   * needed, the rest is taken from none. A take that another counter's
   * take overdrew (the batch went below 0) is given back at once and the
   * next batch tried, so a batch never stays below 0 and every recorded
   * take is real.
   * @param {string} pid
   * @param {number} qtyBase base units
   * @returns {Promise<BatchTake[]>}
   */
  async function allocateBatches(pid, qtyBase) {
    let need = r2(num(qtyBase));
    const takes = [];
    if (!(need > 0)) return takes;
    const batches = await store.query('batches', { where: [['pid', '==', pid], ['qty', '>', 0]], limit: 500 });
    batches.sort((a, b) => expiryKey(a).localeCompare(expiryKey(b)) || String(a.id).localeCompare(String(b.id)));
    for (const b of batches) {
      if (need <= 0) break;
      let q = r2(Math.min(need, num(b.qty)));
      if (!(q > 0)) continue;
      const left = await bump(store, 'batches', b.id, 'qty', -q);
      if (left == null) continue; // the batch was deleted meanwhile
      if (left < 0) {
        const back = r2(Math.min(q, -left));
        await bump(store, 'batches', b.id, 'qty', back);
        q = r2(q - back);
      }
      if (q > 0) {
        takes.push({ id: b.id, b: String(b.batch ?? ''), exp: String(b.expiry ?? ''), q });
        need = r2(need - q);
      }
    }
    return takes;
  }

  /**
   * Gives quantity back to the batches it was taken from, last take first,
   * each up to what was taken from it. Returns what went back to each.
   * @param {BatchTake[]} takes
   * @param {number} qtyBase base units to give back
   * @returns {Promise<BatchTake[]>}
   */
  async function returnBatches(takes, qtyBase) {
    let left = r2(num(qtyBase));
    const given = [];
    const list = Array.isArray(takes) ? takes : [];
    for (let i = list.length - 1; i >= 0 && left > 0; i--) {
      const q = r2(Math.min(left, num(list[i].q)));
      if (!(q > 0)) continue;
      await bump(store, 'batches', list[i].id, 'qty', q);
      given.push({ ...list[i], q });
      left = r2(left - q);
    }
    return given;
  }

  return { ensureLocs, moveStock, allocateBatches, returnBatches };
}
