// The hosted page store adapter: the storage interface over a document
// store that the page's host offers (mode `db`).
//
// Host interface (ours to define):
// the host page sets `globalThis.vantorelHost = { capability(name) }`, where
// `capability(name)` resolves to the capability object of that name. The
// capability `db`:
//   get(c, id)                    → document without `id`, or null
//   set(c, id, doc)               → create or replace
//   update(c, id, fields)         → merge (nested objects key by key); rejects with code "not-found" when absent
//   delete(c, id)
//   query(c, {where, orderBy, limit})             → [{id, ...doc}]
//   listen(c, query, onList, onError)             → stop function (live snapshots)
//   listenDoc(c, id, onDoc, onError)              → stop function; onDoc(null) when absent
//   lease(c, id, holder, ms)      → true when granted: nobody else holds an unexpired lease on that document
//   release(c, id, holder)
// Errors carry a `code`; "unavailable" means try again, "quota_exceeded"
// that storage is full. The capability `downloads` belongs to file saving (save-file.js).

import { uid } from '../lib/records.js';
import { STORAGE_FULL } from './local-store.js';

export const HOST_WAIT_MS = 1500;
export const CAPABILITY_WAIT_MS = 10_000;
export const MAX_DOCS = 1000;
export const LEASE_MS = 1500;
export const LEASE_TRIES = 40;
export const NO_NUMBER = 'Could not reserve an invoice number. Please try again.';

const sleep = (ms, later = globalThis.setTimeout) => new Promise((r) => later(r, ms));
const between = (lo, hi, random = Math.random) => lo + random() * (hi - lo);

/**
 * Waits for the host's capability function (up to 1.5 s), then for the
 * capability (up to 10 s). Resolves null when there is no host or no answer.
 * @param {string} name
 * @param {{global?: any, hostWait?: number, capWait?: number}} [opts]
 */
export async function askHost(name, opts = {}) {
  const g = opts.global ?? globalThis;
  const hostWait = opts.hostWait ?? HOST_WAIT_MS;
  const start = Date.now();
  while (typeof g.vantorelHost?.capability !== 'function') {
    if (Date.now() - start >= hostWait) return null;
    await sleep(50);
  }
  let timer;
  const timeout = new Promise((r) => {
    timer = setTimeout(() => r(null), opts.capWait ?? CAPABILITY_WAIT_MS);
  });
  try {
    return await Promise.race([Promise.resolve(g.vantorelHost.capability(name)).catch(() => null), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * @param {object} db the host's `db` capability
 * @param {{random?: () => number, setTimeout?: typeof setTimeout}} [opts]
 */
export function makeHostedStore(db, opts = {}) {
  const random = opts.random ?? Math.random;
  const later = opts.setTimeout ?? globalThis.setTimeout;

  /** Calls the host; an "unavailable" failure is tried once more after 400–1,000 ms. */
  async function call(fn) {
    try {
      return await fn();
    } catch (e) {
      if (e?.code !== 'unavailable') throw wrap(e);
      await sleep(between(400, 1000, random), later);
      try {
        return await fn();
      } catch (e2) {
        throw wrap(e2);
      }
    }
  }
  function wrap(e) {
    if (e?.code === 'quota_exceeded') {
      const err = new Error(STORAGE_FULL);
      err.code = 'quota_exceeded';
      return err;
    }
    if (e?.code === 'not-found') {
      const err = new Error('Record not found');
      err.code = 'missing';
      return err;
    }
    return e instanceof Error ? e : Object.assign(new Error(String(e?.message || e)), { code: e?.code });
  }
  const limited = (q = {}) => ({
    where: q.where ?? [],
    orderBy: q.orderBy,
    limit: Math.min(Number.isInteger(q.limit) && q.limit > 0 ? q.limit : MAX_DOCS, MAX_DOCS),
  });
  const strip = (doc) => {
    const d = structuredClone(doc);
    delete d.id;
    return d;
  };

  return {
    kind: 'db',
    watch: (c, q, onData, onError) => db.listen(c, limited(q), onData, onError),
    watchDoc: (c, id, onData, onError) =>
      db.listenDoc(c, id, (d) => onData(d ? { ...d, id } : null), onError),
    async get(c, id) {
      const d = await call(() => db.get(c, id));
      return d ? { ...d, id } : null;
    },
    query: (c, q) => call(() => db.query(c, limited(q))),
    put: (c, id, d) => call(() => db.set(c, id, strip(d))),
    patch: (c, id, d) => call(() => db.update(c, id, strip(d))),
    remove: (c, id) => call(() => db.delete(c, id)),
    /**
     * Next number of a series, never the same for two counters: a short
     * lease on the counter document, then read n and write n + 1.
     */
    async nextCounter(key) {
      const holder = 'tab-' + uid();
      for (let i = 0; i < LEASE_TRIES; i++) {
        const granted = await call(() => db.lease('counters', key, holder, LEASE_MS));
        if (granted) {
          try {
            const doc = await call(() => db.get('counters', key));
            const n = Math.trunc(Number(doc?.n) || 0) + 1;
            await call(() => db.set('counters', key, { n }));
            return n;
          } finally {
            await Promise.resolve(db.release('counters', key, holder)).catch(() => {});
          }
        }
        await sleep(between(250, 600, random), later);
      }
      const err = new Error(NO_NUMBER);
      err.code = 'counter';
      throw err;
    },
  };
}
