// The server's HTTP API as the client calls it: `api(path, body, method)`.

export const OFFLINE_MESSAGE = 'Cannot reach the main computer. Is Vantorel running on it?';

/** An API failure: `code` the reply's `error` word, `status` the HTTP status (absent when offline). */
export class ApiError extends Error {
  /** @param {string} message @param {string} code @param {number} [status] */
  constructor(message, code, status) {
    super(message);
    this.name = 'ApiError';
    this.code = code;
    if (status !== undefined) this.status = status;
  }
}

/**
 * @param {object} deps
 * @param {typeof fetch} deps.fetch
 * @param {() => string} deps.token the login token ("" when logged out)
 * @param {() => string} deps.device this browser's device id
 * @param {(path: string) => void} [deps.onUnauthorized] a 401 on a path other than `login`
 * @param {string} [deps.base] prefix of the API paths, default "/api/"
 * @returns {(path: string, body?: unknown, method?: string) => Promise<any>}
 */
export function makeApi({ fetch, token, device, onUnauthorized, base = '/api/' }) {
  return async function api(path, body, method) {
    const m = method || (body !== undefined ? 'POST' : 'GET');
    /** @type {RequestInit} */
    const init = {
      method: m,
      headers: { 'Content-Type': 'application/json', 'X-Token': token() || '', 'X-Device': device() || '' },
      cache: 'no-store',
    };
    if (body !== undefined && m !== 'GET') init.body = JSON.stringify(body);
    let res;
    try {
      res = await fetch(base + path, init);
    } catch {
      throw new ApiError(OFFLINE_MESSAGE, 'offline');
    }
    let data = null;
    try {
      const text = await res.text();
      data = text ? JSON.parse(text) : null;
    } catch {
      data = null;
    }
    if (res.status < 200 || res.status > 299) {
      const code = data && typeof data.error === 'string' ? data.error : 'error';
      const message = data && typeof data.message === 'string' ? data.message : `Error ${res.status}`;
      if (res.status === 401 && path.split('?')[0] !== 'login') onUnauthorized?.(path);
      throw new ApiError(message, code, res.status);
    }
    return data;
  };
}
