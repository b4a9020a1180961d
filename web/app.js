// The composition root: finds the data, runs the login gate, draws the
// shell (navigation and the current screen) and keeps it live.

import { html } from './lib/html.js';
import { uid } from './lib/records.js';
import { ymd } from './lib/dates.js';
import { readSettings, SETTINGS_COLLECTION, SETTINGS_ID } from './lib/settings.js';
import { prefs, KEYS } from './shell/prefs.js';
import { makeApi } from './shell/api.js';
import { makeServerStore } from './shell/server-store.js';
import { makeLocalStore } from './shell/local-store.js';
import { askHost, makeHostedStore } from './shell/hosted-store.js';
import { debounce } from './shell/gather.js';
import { S, SESSION, APP, role } from './shell/state.js';
import { ROLE_LABELS } from './shell/perms.js';
import { feat } from './shell/access.js';
import { syncText, watchErrorText, NOT_REACHED } from './shell/status.js';
import { registerScreen, onScreensChanged, visibleScreens, allowed, go, setViewHost, dataChanged, drawCurrent } from './shell/nav.js';
import { setHtml, dialogHooks, toast } from './shell/ui.js';
import { installKeys } from './shell/keys.js';
import { startWatchers } from './shell/watchers.js';
import { LANGS } from './shell/lang.js';
import { applyLanguage, currentTable } from './shell/i18n-dom.js';
import { sampleShop } from './shell/sample-shop.js';
import { drawSetup } from './screens/setup.js';
import { drawLogin } from './screens/login.js';
import { homeScreen } from './screens/home.js';
import { staffScreen, changeMyPin } from './screens/staff.js';
import { offersScreen } from './screens/offers.js';
import { billScreen, scanElsewhere } from './screens/bill.js';
import { reprintLast } from './screens/bill-save.js';
import { drawDisplay } from './screens/display.js';
import { installScanner, scanHooks } from './shell/scanner.js';
import { resumePending } from './shell/saves.js';
import { keyHooks } from './shell/keys.js';
import { settingsScreen } from './screens/settings.js';
import HI from './i18n/hi.js';
import GU from './i18n/gu.js';

// Screens: one line each. Later Parts add theirs here.
registerScreen(homeScreen);
registerScreen(staffScreen);
registerScreen(offersScreen);
registerScreen(billScreen);
scanHooks.bill = billScreen.hooks.scan;
scanHooks.other = scanElsewhere;
keyHooks.reprintLast = reprintLast;
registerScreen(settingsScreen);

const LANG_TABLES = { en: null, hi: HI, gu: GU };
const ZOOMS = [1, 1.12, 1.25];
/** Host names of the hosted page service's own pages, where the page never looks for a server. */
const HOSTED_PAGE_HOSTS = /(^|\.)vantorel\.page$/;

const root = /** @type {HTMLElement} */ (document.getElementById('root'));
let gateOpen = true;

function setToken(t) {
  SESSION.token = t || '';
  prefs.set(KEYS.token, SESSION.token);
}

function deviceId() {
  let d = prefs.get(KEYS.device, '');
  if (typeof d !== 'string' || !d) {
    d = 'd' + uid() + uid();
    prefs.set(KEYS.device, d);
  }
  return d;
}

function applyZoom(z) {
  const zoom = ZOOMS.includes(Number(z)) ? Number(z) : 1;
  document.documentElement.style.zoom = String(zoom);
  document.documentElement.style.setProperty('--zoom', String(zoom));
  return zoom;
}

function applyLang(key, { reloadForEnglish = false } = {}) {
  const k = Object.hasOwn(LANG_TABLES, key) ? key : 'en';
  if (k === 'en') {
    if (reloadForEnglish && currentTable()) return void location.reload();
    document.documentElement.lang = 'en';
    return;
  }
  document.documentElement.lang = k;
  applyLanguage(document.body, LANG_TABLES[k]);
}

async function servedByVantorel() {
  if (!/^https?:$/.test(location.protocol) || HOSTED_PAGE_HOSTS.test(location.hostname)) return false;
  try {
    const r = await fetch('/api/ping', { cache: 'no-store' });
    const j = await r.json();
    return j?.app === 'vantorel';
  } catch {
    return false;
  }
}

function cantStart(err) {
  gateOpen = true;
  setHtml(root, html`<div class="gate"><div class="card">
    <h1>Can't start</h1><p class="err">${err?.message || String(err)}</p>
    <div class="actions"><button type="button" class="btn primary" data-retry>Try again</button></div></div></div>`);
  root.querySelector('[data-retry]').addEventListener('click', () => location.reload());
}

// ---------------------------------------------------------------------------
// Start-up

async function start() {
  if (location.hash === '#display') return drawDisplay(root);
  APP.device = deviceId();
  applyZoom(prefs.get(KEYS.zoom, 1));
  applyLang(prefs.get(KEYS.lang, 'en'));

  if (await servedByVantorel()) {
    APP.mode = 'server';
    document.documentElement.classList.add('mode-server');
    return serverGate();
  }
  const db = await askHost('db');
  if (db) {
    APP.mode = 'db';
    S.store = makeHostedStore(db);
  } else {
    APP.mode = 'local';
    S.store = makeLocalStore();
    window.addEventListener('storage', (e) => S.store.storageChanged(e.key));
  }
  document.documentElement.classList.add('mode-' + APP.mode);
  startShell(false);
}

async function serverGate() {
  SESSION.token = prefs.get(KEYS.token, '') || '';
  APP.api = makeApi({
    fetch: (...a) => fetch(...a),
    token: () => SESSION.token,
    device: () => APP.device,
    onUnauthorized: () => {
      setToken('');
      setTimeout(() => location.reload(), 600);
    },
  });
  let state;
  try {
    state = await APP.api('state');
  } catch (e) {
    return cantStart(e);
  }
  SESSION.state = state;
  if (state.setup) {
    drawSetup(root, { api: APP.api, setToken, local: !!state.local, onDone: afterGate });
    return;
  }
  if (!state.me) {
    drawLogin(root, { state, api: APP.api, setToken, onDone: afterGate });
    return;
  }
  SESSION.me = state.me;
  startServer(false);
}

/** After first setup or a login: the state is fetched again; Home comes first. */
async function afterGate() {
  try {
    SESSION.state = await APP.api('state');
  } catch (e) {
    return cantStart(e);
  }
  SESSION.me = SESSION.state.me;
  if (!SESSION.me) return void location.reload();
  startServer(true);
}

function startServer(justLoggedIn) {
  const enc = encodeURIComponent;
  S.store = makeServerStore({
    api: APP.api,
    openEvents: () => new EventSource(`/api/events?t=${enc(SESSION.token)}&d=${enc(APP.device)}`),
    onSyncText: (t) => {
      S.syncErr = t;
      showSync();
    },
  });
  S.store.connect();
  startShell(justLoggedIn);
  startWatchers({ api: APP.api });
  if (prefs.get(KEYS.demo, false) && sampleShop.load) {
    prefs.remove(KEYS.demo);
    setTimeout(() => sampleShop.load?.(), 1200);
  }
}

// ---------------------------------------------------------------------------
// The shell

const el = {};

function startShell(justLoggedIn) {
  gateOpen = false;
  const draft = prefs.get(KEYS.draft, null);
  S.bill = draft && typeof draft === 'object' ? draft : { lines: [] };
  if (!S.bill.date) S.bill.date = ymd(new Date());

  drawShell();
  setupWatches();
  installKeys({ gateOpen: () => gateOpen });
  installScanner({ gateOpen: () => gateOpen });
  resumePending();
  dialogHooks.afterClose = () => {
    if (S.view === 'bill') /** @type {HTMLElement|null} */ (document.querySelector('#billSearch'))?.focus();
  };
  onScreensChanged(drawNav);
  applyLang(prefs.get(KEYS.lang, 'en'));

  const fromHash = location.hash.slice(1);
  go(justLoggedIn ? 'home' : fromHash || 'bill');
  window.addEventListener('hashchange', () => {
    const id = location.hash.slice(1);
    if (id && id !== S.view) go(id);
  });
}

function drawShell() {
  const me = SESSION.me;
  const lang = prefs.get(KEYS.lang, 'en');
  const zoom = prefs.get(KEYS.zoom, 1);
  setHtml(root, html`<div class="shell" data-shell>
    <header class="topbar"><button type="button" class="icon-btn" data-menu aria-label="Menu">☰</button>
      <span class="title" translate="no" data-shopname></span></header>
    <aside class="nav" data-nav>
      <div class="brand"><img data-logo alt="" hidden><span translate="no" data-shopname></span></div>
      <nav class="nav-list" data-navlist></nav>
      <div class="nav-foot">
        <div class="sync" data-sync></div>
        ${me ? html`<div class="me"><span><b translate="no">${me.name}</b> · <span>${ROLE_LABELS[me.role] ?? me.role}</span></span>
          <span class="row-actions"><button type="button" class="btn small" data-mypin>My PIN</button>
          <button type="button" class="btn small" data-switch>Switch</button></span></div>` : ''}
        <button type="button" class="btn small" data-alerts hidden></button>
        <div><div class="muted-2">Language</div><div class="seg" translate="no" data-langs>
          ${LANGS.map((l) => html`<button type="button" data-lang="${l.key}" class="${l.key === lang ? 'on' : ''}">${l.label}</button>`)}</div></div>
        <div><div class="muted-2">Text size</div><div class="seg" data-zooms>
          ${ZOOMS.map((z, i) => html`<button type="button" translate="no" data-zoom="${z}" class="${z === zoom ? 'on' : ''}" aria-label="Text size ${i + 1}">${['A', 'A+', 'A++'][i]}</button>`)}</div></div>
      </div>
    </aside>
    <main class="main"><div class="banner hidden" data-banner></div><div id="view"></div></main>
  </div>`);
  el.shell = root.querySelector('[data-shell]');
  el.navList = root.querySelector('[data-navlist]');
  el.sync = root.querySelector('[data-sync]');
  el.banner = root.querySelector('[data-banner]');
  el.alerts = root.querySelector('[data-alerts]');
  setViewHost(/** @type {HTMLElement} */ (root.querySelector('#view')), markCurrent);

  root.querySelector('[data-menu]').addEventListener('click', () => el.shell.classList.toggle('nav-open'));
  root.querySelector('main').addEventListener('click', () => el.shell.classList.remove('nav-open'));
  root.querySelector('[data-switch]')?.addEventListener('click', logout);
  root.querySelector('[data-mypin]')?.addEventListener('click', changeMyPin);
  el.alerts.addEventListener('click', () => {
    if (allowed('reports')) go('reports', { tab: 'activity' });
  });
  root.querySelectorAll('[data-lang]').forEach((b) => b.addEventListener('click', () => {
    const k = b.getAttribute('data-lang');
    prefs.set(KEYS.lang, k);
    root.querySelectorAll('[data-lang]').forEach((x) => x.classList.toggle('on', x === b));
    applyLang(k, { reloadForEnglish: true });
  }));
  root.querySelectorAll('[data-zoom]').forEach((b) => b.addEventListener('click', () => {
    const z = applyZoom(b.getAttribute('data-zoom'));
    prefs.set(KEYS.zoom, z);
    root.querySelectorAll('[data-zoom]').forEach((x) => x.classList.toggle('on', x === b));
  }));
  refreshBrand();
  drawNav();
  showSync();
}

function drawNav() {
  if (!el.navList) return;
  setHtml(el.navList, html`${visibleScreens().map((d) => html`<button type="button" data-screen="${d.id}" class="${d.id === S.view ? 'cur' : ''}">
    <span aria-hidden="true">${d.icon ?? '•'}</span><span>${d.label}</span></button>`)}`);
  el.navList.querySelectorAll('[data-screen]').forEach((b) => b.addEventListener('click', () => {
    el.shell.classList.remove('nav-open');
    go(b.getAttribute('data-screen'));
  }));
}

function markCurrent(id) {
  el.navList?.querySelectorAll('[data-screen]').forEach((b) => b.classList.toggle('cur', b.getAttribute('data-screen') === id));
}

function refreshBrand() {
  const name = S.settings.shopName;
  root.querySelectorAll('[data-shopname]').forEach((n) => (n.textContent = name));
  const logo = /** @type {HTMLImageElement|null} */ (root.querySelector('[data-logo]'));
  if (logo) {
    const ok = typeof S.settings.logo === 'string' && S.settings.logo.startsWith('data:image/');
    logo.hidden = !ok;
    if (ok) logo.src = S.settings.logo;
  }
  document.title = `${name} · Vantorel`;
}

function showSync() {
  if (!el.sync) return;
  el.sync.textContent = syncText({ mode: APP.mode, syncErr: S.syncErr, synced: S.synced });
  el.sync.classList.toggle('bad', !!S.syncErr);
  const bannerText = S.syncErr === NOT_REACHED ? NOT_REACHED : '';
  el.banner.textContent = bannerText;
  el.banner.classList.toggle('hidden', !bannerText);
}

function showAlerts() {
  const n = S.alerts.length;
  const show = APP.mode === 'server' && role() === 'owner' && feat('team') && n > 0;
  el.alerts.hidden = !show;
  el.alerts.textContent = show ? `🔔 ${n} alerts` : '';
}

async function logout() {
  try {
    await APP.api('logout', {});
  } catch {
    /* the token is dropped here anyway */
  }
  setToken('');
  location.reload();
}

// ---------------------------------------------------------------------------
// Watches

function setupWatches() {
  const st = S.store;
  const changed = debounce(dataChanged, 30);
  const seen = { settings: false, products: false, customers: false, recent: false };
  const arrived = (k) => {
    if (seen[k]) return;
    seen[k] = true;
    if (Object.values(seen).every(Boolean)) {
      S.synced = true;
      if (S.syncErr === NOT_REACHED) S.syncErr = '';
      showSync();
      if (S.view === 'home') drawCurrent();
    }
  };
  const onErr = (err) => {
    const t = watchErrorText(err);
    if (t) {
      S.syncErr = t;
      showSync();
    }
  };
  const list = (key, c, q, after) =>
    st.watch(c, q, (rows) => {
      S[key] = rows;
      after?.();
      changed();
    }, onErr);

  let stopAlerts = null;
  const alertsWatch = () => {
    const want = APP.mode === 'server' && role() === 'owner' && feat('team');
    if (want && !stopAlerts) {
      stopAlerts = list('alerts', 'alerts', { where: [['seen', '==', false]], limit: 200 }, showAlerts);
    } else if (!want && stopAlerts) {
      stopAlerts();
      stopAlerts = null;
      S.alerts = [];
      showAlerts();
    }
  };

  st.watchDoc(SETTINGS_COLLECTION, SETTINGS_ID, (doc) => {
    S.settings = readSettings(doc);
    arrived('settings');
    refreshBrand();
    drawNav();
    alertsWatch();
    showAlerts();
    if (S.view && !allowed(S.view)) go(S.view);
    else changed();
  }, onErr);
  list('products', 'products', { orderBy: ['name'], limit: 5000 }, () => arrived('products'));
  list('customers', 'customers', { orderBy: ['name'], limit: 5000 }, () => arrived('customers'));
  list('recent', 'invoices', { orderBy: ['createdAt', 'desc'], limit: 300 }, () => arrived('recent'));
  list('suppliers', 'suppliers', { orderBy: ['name'], limit: 2000 });
  list('offers', 'offers', { limit: 500 });
  if (APP.mode === 'server') {
    list('orders', 'orders', { orderBy: ['createdAt', 'desc'], limit: 300 });
    list('users', 'users', { orderBy: ['name'] });
  }
  setTimeout(() => {
    if (!S.synced) {
      S.syncErr = NOT_REACHED;
      showSync();
    }
  }, 10_000);
}

// Exposed for the browser tests and for poking at the page from the console.
globalThis.vantorel = { S, SESSION, APP, go, toast };

start().catch((e) => cantStart(e));
