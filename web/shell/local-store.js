// The local adapter: the storage interface over the browser's own
// `localStorage` (preview mode). Each collection is one key
// `billing.v1.<collection>` holding an object id → document.

import { runQuery, mergeInto } from './query.js';

export const STORAGE_FULL = 'Storage is full. Download a backup and archive old invoices in Settings.';

function storageError(e) {
  const full = e && (e.name === 'QuotaExceededError' || e.code === 22 || e.code === 1014);
  const err = new Error(full ? STORAGE_FULL : String(e?.message || e));
  err.code = full ? 'quota_exceeded' : 'storage';
  return err;
}

/**
 * @param {object} [deps]
 * @param {Storage|null} [deps.storage] default `localStorage`
 * @param {string} [deps.prefix] default "billing.v1."
 * @param {(fn: () => void) => void} [deps.defer] runs a function soon, default queueMicrotask
 */
export function makeLocalStore(deps = {}) {
  const storage = deps.storage !== undefined ? deps.storage : globalThis.localStorage;
  const prefix = deps.prefix ?? 'billing.v1.';
  const defer = deps.defer ?? queueMicrotask;
  /** in-memory copies, used when storage cannot be read */
  const mem = new Map();
  /** @type {Map<string, Set<() => void>>} */
  const watchers = new Map();

  function read(c) {
    try {
      const raw = storage?.getItem(prefix + c);
      if (raw != null) {
        const obj = JSON.parse(raw);
        if (obj && typeof obj === 'object' && !Array.isArray(obj)) {
          mem.set(c, obj);
          return obj;
        }
      } else if (!mem.has(c)) {
        return {};
      }
    } catch {
      /* fall back to the copy in memory */
    }
    return mem.get(c) ?? {};
  }

  function write(c, obj) {
    mem.set(c, obj);
    try {
      storage?.setItem(prefix + c, JSON.stringify(obj));
    } catch (e) {
      throw storageError(e);
    }
    fire(c);
  }

  function fire(c) {
    for (const fn of [...(watchers.get(c) ?? [])]) fn();
  }

  function addWatcher(c, run) {
    if (!watchers.has(c)) watchers.set(c, new Set());
    watchers.get(c).add(run);
    defer(run);
    return () => watchers.get(c)?.delete(run);
  }

  const store = {
    kind: 'local',
    watch(c, q, onData, onError) {
      let live = true;
      const stop = addWatcher(c, () => {
        if (!live) return;
        try {
          onData(runQuery(read(c), q));
        } catch (e) {
          onError?.(e);
        }
      });
      return () => {
        live = false;
        stop();
      };
    },
    watchDoc(c, id, onData, onError) {
      let live = true;
      const stop = addWatcher(c, () => {
        if (!live) return;
        try {
          const d = read(c)[id];
          onData(d ? { ...structuredClone(d), id } : null);
        } catch (e) {
          onError?.(e);
        }
      });
      return () => {
        live = false;
        stop();
      };
    },
    async get(c, id) {
      const d = read(c)[id];
      return d ? { ...structuredClone(d), id } : null;
    },
    async query(c, q) {
      return runQuery(read(c), q);
    },
    async put(c, id, doc) {
      const all = read(c);
      const copy = structuredClone(doc);
      delete copy.id;
      write(c, { ...all, [id]: copy });
    },
    async patch(c, id, fields) {
      const all = read(c);
      if (!all[id]) {
        const err = new Error('Record not found');
        err.code = 'missing';
        throw err;
      }
      const f = structuredClone(fields);
      delete f.id;
      write(c, { ...all, [id]: mergeInto(structuredClone(all[id]), f) });
    },
    async remove(c, id) {
      const all = { ...read(c) };
      delete all[id];
      write(c, all);
    },
    async nextCounter(key) {
      const all = read('counters');
      const n = Math.trunc(Number(all[key]?.n) || 0) + 1;
      write('counters', { ...all, [key]: { n } });
      return n;
    },
    /** Another tab changed a key: fire that collection's watches. */
    storageChanged(key) {
      if (typeof key === 'string' && key.startsWith(prefix)) fire(key.slice(prefix.length));
    },
  };
  return store;
}
