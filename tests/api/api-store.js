// The storage interface of the client (get, put, patch, remove, query,
// nextCounter, inc) over the real program's HTTP API, for one login, so the
// client's stock and pricing code runs against the server from node.

/**
 * @param {{api: (path: string, body?: unknown, token?: string) => Promise<any>}} server from tests/browser/helpers.js
 * @param {string} token
 */
export function apiStore(server, token) {
  const call = (path, body) => server.api(path, body, token);
  return {
    async get(c, i) {
      const r = await call(`doc?c=${encodeURIComponent(c)}&i=${encodeURIComponent(i)}`);
      return r.exists ? { ...r.doc, id: i } : null;
    },
    put: (c, i, d) => call('put', { c, i, d }),
    patch: (c, i, d) => call('patch', { c, i, d }),
    remove: (c, i) => call('del', { c, i }),
    query: (c, q = {}) => call('query', { c, ...q }),
    nextCounter: async (k) => (await call('counter', { k })).n,
    inc: async (c, i, f, n) => (await call('inc', { c, i, f, n })).v,
  };
}
