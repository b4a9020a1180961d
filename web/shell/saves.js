// Saves that must land whole: a bill and every stock, batch, balance,
// points and coupon movement it makes. The operations are kept in this
// browser (`billing.v1.pending`) before they are sent, and sent again with
// the same key until the main computer answers, so a save that lost its
// answer is neither lost nor counted twice. While one waits, a warning
// shows on every screen; a reload carries on with it.
//
// With the server the list goes as one call (`batch`): the server checks
// every operation, then writes them as one log record, and answers a key it
// has already applied with its first answer. Without a server (preview and
// hosted page store) the operations are applied in order through the
// adapter, and the number done is kept after each one, so a reload resumes
// after the last one done.

import { bump, isMissing } from '../lib/bump.js';
import { uid } from '../lib/records.js';
import { prefs, KEYS } from './prefs.js';
import { S } from './state.js';

/**
 * @typedef {object} PendingSave
 * @property {string} key made once per save
 * @property {string} label what the warning names ("Bill INV/25-26/0007")
 * @property {import('../lib/bill.js').BatchOp[]} ops
 * @property {number} done operations already applied (adapters without `batch`)
 * @property {number} at when it was made
 */

export const RETRY_MS = 3000;
const listeners = new Set();
let timer = 0;
let running = null;
/** @type {Map<string, {stored?: boolean, err?: unknown}>} what became of the saves this page sent */
const outcome = new Map();

/** @returns {PendingSave[]} */
export function pendingSaves() {
  const list = prefs.get(KEYS.pending, []);
  return Array.isArray(list) ? list.filter((p) => p && typeof p.key === 'string' && Array.isArray(p.ops)) : [];
}

function keep(list) {
  if (list.length) prefs.set(KEYS.pending, list);
  else prefs.remove(KEYS.pending);
  for (const fn of listeners) fn(list);
}

function update(key, fields) {
  keep(pendingSaves().map((p) => (p.key === key ? { ...p, ...fields } : p)));
}

function drop(key) {
  keep(pendingSaves().filter((p) => p.key !== key));
}

/** Called with the list of waiting saves whenever it changes. */
export function onPending(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

/** A failure that sending again may cure: no answer, or the server could not write. */
export function worthRetrying(err) {
  return err?.code === 'offline' || err?.status === undefined || err.status >= 500 || err.status === 408 || err.status === 429;
}

/** Applies one operation through an adapter without `batch`; a document gone meanwhile is skipped as `bump` does. */
async function applyOne(store, o) {
  switch (o.op) {
    case 'put':
      return store.put(o.c, o.i, o.d);
    case 'patch':
      try {
        return await store.patch(o.c, o.i, o.d);
      } catch (err) {
        if (isMissing(err) || /missing|not found/i.test(String(err?.message))) return null;
        throw err;
      }
    case 'inc':
      return bump(store, o.c, o.i, o.f, o.n);
    case 'del':
      return store.remove(o.c, o.i);
    default:
      throw new TypeError(`unknown operation ${o.op}`);
  }
}

/**
 * Drops the operations on documents that are gone (a product deleted while
 * the bill was open), as every single increment would have skipped them.
 * The server refused the whole list without writing anything, so the rest
 * goes again under a new key.
 */
async function withoutMissing(store, ops) {
  const kept = [];
  for (const o of ops) {
    if (o.op === 'patch' || o.op === 'inc') {
      const doc = await store.get(o.c, o.i);
      if (!doc) continue;
    }
    kept.push(o);
  }
  return kept;
}

/**
 * Sends one waiting save. Resolves true when it is stored; throws the
 * failure when sending again would not help (the save is dropped then);
 * resolves false when it must wait for the connection.
 * @param {PendingSave} p
 */
async function send(store, p) {
  if (typeof store.batch === 'function') {
    try {
      await store.batch(p.key, p.ops);
      drop(p.key);
      return true;
    } catch (err) {
      if (worthRetrying(err)) return false;
      if (err?.code === 'missing') {
        let ops;
        try {
          ops = await withoutMissing(store, p.ops);
        } catch (e) {
          if (worthRetrying(e)) return false;
          throw e;
        }
        if (ops.length && ops.length < p.ops.length && ops[0].op === p.ops[0].op) {
          const next = { ...p, key: `${p.key}-${uid()}`, ops };
          keep(pendingSaves().map((x) => (x.key === p.key ? next : x)));
          return send(store, next);
        }
      }
      drop(p.key);
      throw err;
    }
  }
  for (let i = p.done ?? 0; i < p.ops.length; i++) {
    try {
      await applyOne(store, p.ops[i]);
    } catch (err) {
      if (i === 0 && !worthRetrying(err)) {
        drop(p.key);
        throw err;
      }
      return false;
    }
    update(p.key, { done: i + 1 });
  }
  drop(p.key);
  return true;
}

/**
 * Keeps a save and sends it now. Resolves `stored` true when every
 * operation is stored, false when it waits for the connection (it is sent
 * again every few seconds and after a reload); rejects when the store
 * refused it (nothing was written then).
 * @param {string} label
 * @param {import('../lib/bill.js').BatchOp[]} ops
 * @returns {Promise<{stored: boolean}>}
 */
export async function saveAll(label, ops) {
  /** @type {PendingSave} */
  const p = { key: 'k' + uid() + uid(), label, ops, done: 0, at: Date.now() };
  keep([...pendingSaves(), p]);
  // Saves go in the order they were made: an older one still waiting goes first.
  await retryPending();
  if (running) await retryPending();
  const out = outcome.get(p.key);
  outcome.delete(p.key);
  if (out?.err) throw out.err;
  return { stored: !!out?.stored };
}

/** Sends every waiting save, oldest first; stops at the first that must wait. */
export function retryPending() {
  if (running) return running;
  running = (async () => {
    for (const p of pendingSaves()) {
      let ok = false;
      try {
        ok = await send(S.store, p);
      } catch (err) {
        outcome.set(p.key, { err });
        for (const fn of listeners) fn(pendingSaves(), { refused: p, err });
        continue;
      }
      if (ok) outcome.set(p.key, { stored: true });
      else {
        schedule();
        break;
      }
    }
  })().finally(() => {
    running = null;
  });
  return running;
}

function schedule() {
  clearTimeout(timer);
  timer = setTimeout(() => {
    if (pendingSaves().length) retryPending();
  }, RETRY_MS);
}

/** After start-up: carries on with saves a reload interrupted, and shows the warning while any waits. */
export function resumePending() {
  const bar = document.createElement('div');
  bar.className = 'pending-bar';
  bar.setAttribute('role', 'alert');
  bar.hidden = true;
  document.body.append(bar);
  const show = (list) => {
    bar.hidden = !list.length;
    bar.textContent = list.length
      ? `Not saved yet: ${list.map((p) => p.label).join(', ')} — keep this page open, it is sent again when the main computer answers.`
      : '';
  };
  onPending(show);
  show(pendingSaves());
  if (pendingSaves().length) retryPending();
  window.addEventListener('online', () => retryPending());
}
