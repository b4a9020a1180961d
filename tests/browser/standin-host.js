// A small stand-in for the hosting page's document store (the `db`
// capability of web/shell/hosted-store.js), held in memory. Used by the
// adapter's unit tests and, in a browser test, as the host of a page in
// `db` mode. Every call takes a short random time, so calls of several
// "tabs" interleave.

import { runQuery, mergeInto } from '../../web/shell/query.js';

export function makeStandinDb({ maxDelay = 3, random = Math.random } = {}) {
  const cols = new Map();
  const leases = new Map();
  const listeners = new Set();
  const pause = () => new Promise((r) => setTimeout(r, Math.floor(random() * maxDelay)));
  const col = (c) => {
    if (!cols.has(c)) cols.set(c, {});
    return cols.get(c);
  };
  const changed = (c) => {
    for (const l of [...listeners]) if (l.c === c) l.run();
  };
  const fail = (code, message) => Object.assign(new Error(message), { code });
  const calls = [];

  return {
    calls,
    /** Makes the next `n` calls fail with `unavailable`. */
    failNext: 0,
    async check(name) {
      calls.push(name);
      await pause();
      if (this.failNext > 0) {
        this.failNext--;
        throw fail('unavailable', 'try again');
      }
    },
    async get(c, id) {
      await this.check('get');
      const d = col(c)[id];
      return d ? structuredClone(d) : null;
    },
    async set(c, id, doc) {
      await this.check('set');
      col(c)[id] = structuredClone(doc);
      changed(c);
    },
    async update(c, id, fields) {
      await this.check('update');
      if (!col(c)[id]) throw fail('not-found', 'no such document');
      mergeInto(col(c)[id], fields);
      changed(c);
    },
    async delete(c, id) {
      await this.check('delete');
      delete col(c)[id];
      changed(c);
    },
    async query(c, q) {
      await this.check('query');
      return runQuery(col(c), q);
    },
    listen(c, q, onList) {
      const l = { c, run: () => onList(runQuery(col(c), q)) };
      listeners.add(l);
      setTimeout(l.run, 0);
      return () => listeners.delete(l);
    },
    listenDoc(c, id, onDoc) {
      const l = { c, run: () => onDoc(col(c)[id] ? structuredClone(col(c)[id]) : null) };
      listeners.add(l);
      setTimeout(l.run, 0);
      return () => listeners.delete(l);
    },
    async lease(c, id, holder, ms) {
      await this.check('lease');
      const key = c + '/' + id;
      const now = Date.now();
      const cur = leases.get(key);
      if (cur && cur.holder !== holder && cur.until > now) return false;
      leases.set(key, { holder, until: now + ms });
      return true;
    },
    async release(c, id, holder) {
      const key = c + '/' + id;
      if (leases.get(key)?.holder === holder) leases.delete(key);
    },
  };
}

/** The host object a page finds as `globalThis.vantorelHost`. */
export function makeStandinHost(db = makeStandinDb()) {
  return {
    db,
    async capability(name) {
      if (name === 'db') return db;
      return null;
    },
  };
}
