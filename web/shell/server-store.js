// The server adapter: the storage interface over the HTTP data API,
// kept live by the event stream.

import { makeGatherer } from './gather.js';

export const RECONNECTING = 'Reconnecting to the main computer…';

/**
 * @param {object} deps
 * @param {(path: string, body?: unknown, method?: string) => Promise<any>} deps.api
 * @param {(() => {onopen: any, onmessage: any, onerror: any, close(): void, readyState?: number}) | null} [deps.openEvents]
 *   opens the event stream (`/api/events?t=…&d=…`); null for none
 * @param {(text: string) => void} [deps.onSyncText] connection problem text, "" when it clears
 * @param {number} [deps.gatherMs] default 120
 * @param {typeof setTimeout} [deps.setTimeout]
 * @param {typeof clearTimeout} [deps.clearTimeout]
 */
export function makeServerStore(deps) {
  const { api } = deps;
  const later = deps.setTimeout ?? globalThis.setTimeout;
  const onSyncText = deps.onSyncText ?? (() => {});
  /** @type {Set<{c: string, refresh: () => void}>} */
  const watches = new Set();

  function addWatch(c, load, onData, onError) {
    let seq = 0;
    let stopped = false;
    const w = {
      c,
      refresh() {
        const mine = ++seq;
        load().then(
          (data) => {
            if (!stopped && mine === seq) onData(data);
          },
          (err) => {
            if (!stopped && mine === seq) onError?.(err);
          },
        );
      },
    };
    watches.add(w);
    w.refresh();
    return () => {
      stopped = true;
      watches.delete(w);
    };
  }

  function refreshCollections(names) {
    for (const w of [...watches]) if (names.has(w.c)) w.refresh();
  }
  function refreshAll() {
    for (const w of [...watches]) w.refresh();
  }

  const gatherer = makeGatherer(refreshCollections, {
    delay: deps.gatherMs ?? 120,
    setTimeout: later,
    clearTimeout: deps.clearTimeout,
  });

  let source = null;
  let broken = false;
  let closed = false;
  function connect() {
    if (!deps.openEvents || closed) return;
    const es = deps.openEvents();
    source = es;
    es.onopen = () => {
      if (broken) {
        broken = false;
        onSyncText('');
        refreshAll();
      }
    };
    es.onmessage = (ev) => {
      let msg;
      try {
        msg = JSON.parse(ev.data);
      } catch {
        return;
      }
      if (msg && typeof msg.c === 'string') gatherer.add(msg.c);
    };
    es.onerror = () => {
      if (!broken) {
        broken = true;
        onSyncText(RECONNECTING);
      }
      // The browser retries by itself unless it gave up (status 2, CLOSED).
      if (es.readyState === 2 && source === es) {
        later(() => {
          if (source === es && !closed) connect();
        }, 3000);
      }
    };
  }

  const query = (c, q = {}) =>
    api('query', { c, where: q.where ?? [], orderBy: q.orderBy, limit: q.limit }).then((l) => l ?? []);
  const get = async (c, id) => {
    const r = await api(`doc?c=${encodeURIComponent(c)}&i=${encodeURIComponent(id)}`);
    return r && r.exists ? { ...r.doc, id } : null;
  };

  return {
    kind: 'server',
    /** Opens the event stream. */
    connect,
    close() {
      closed = true;
      source?.close();
      gatherer.stop();
    },
    watch: (c, q, onData, onError) => addWatch(c, () => query(c, q), onData, onError),
    watchDoc: (c, id, onData, onError) => addWatch(c, () => get(c, id), onData, onError),
    get,
    query,
    put: (c, id, d) => api('put', { c, i: id, d }),
    patch: (c, id, d) => api('patch', { c, i: id, d }),
    remove: (c, id) => api('del', { c, i: id }),
    nextCounter: async (k) => (await api('counter', { k })).n,
    inc: async (c, id, f, n) => (await api('inc', { c, i: id, f, n })).v,
    /** Writes every operation or none; the same key again answers the first answer and writes nothing. */
    batch: (key, ops) => api('batch', { key, ops }),
    /** Refreshes every watch now. */
    refreshAll,
  };
}
