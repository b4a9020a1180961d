// Values kept in the browser's own storage (`xj.*` and `billing.v1.*`),
// JSON-encoded. Reading a key that is missing or not valid JSON gives the
// default; writing ignores storage errors (private mode, storage full).

/** The keys of this browser's own values. */
export const KEYS = Object.freeze({
  token: 'xj.token',
  device: 'xj.device',
  lastUser: 'xj.lastUser',
  demo: 'xj.demo',
  zoom: 'xj.zoom',
  lang: 'xj.lang',
  lastBill: 'xj.lastBill',
  touch: 'xj.touch',
  loc: 'xj.loc',
  printers: 'xj.printers',
  setTab: 'xj.setTab',
  samplePin: 'xj.samplePin',
  draft: 'billing.v1.draft',
  held: 'billing.v1.held',
  pending: 'billing.v1.pending',
  inv: 'billing.v1.inv',
});

/**
 * Reading and writing JSON values in a Storage-like object.
 * @param {() => (Storage|undefined|null)} storage gives the storage at each use
 */
export function makePrefs(storage) {
  return {
    /** @template T @param {string} key @param {T} [dflt] @returns {T} */
    get(key, dflt) {
      try {
        const raw = storage()?.getItem(key);
        if (raw == null) return dflt;
        return JSON.parse(raw);
      } catch {
        return dflt;
      }
    },
    /** @param {string} key @param {unknown} value */
    set(key, value) {
      try {
        storage()?.setItem(key, JSON.stringify(value));
      } catch {
        /* storage full or refused: the value lives until reload */
      }
    },
    /** @param {string} key */
    remove(key) {
      try {
        storage()?.removeItem(key);
      } catch {
        /* ignored */
      }
    },
  };
}

/** This page's values, over `localStorage` when the browser offers it. */
export const prefs = makePrefs(() => {
  try {
    return globalThis.localStorage;
  } catch {
    return null;
  }
});
