// The client state of one open page. The
// composition root (app.js) fills it; screens read it.

import { DEFAULT_SETTINGS, readSettings } from '../lib/settings.js';

export const S = {
  /** @type {any} the storage adapter in use */
  store: null,
  settings: readSettings(DEFAULT_SETTINGS),
  products: [],
  customers: [],
  suppliers: [],
  recent: [],
  offers: [],
  alerts: [],
  orders: [],
  users: [],
  view: '',
  synced: false,
  syncErr: '',
  /** @type {any} */
  bill: null,
  saving: false,
};

export const SESSION = {
  token: '',
  /** @type {{id: string, name: string, role: string} | null} */
  me: null,
  /** @type {any} the last /api/state answer */
  state: null,
};

/** `mode` is `server`, `db` or `local`; `device` this browser's id. */
export const APP = {
  mode: 'local',
  device: '',
  /** @type {((path: string, body?: unknown, method?: string) => Promise<any>) | null} */
  api: null,
};

/** The role of the user at this page: outside server mode, the owner. */
export function role() {
  return APP.mode === 'server' ? SESSION.me?.role ?? '' : 'owner';
}
