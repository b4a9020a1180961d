// Home: the first screen after login. Greeting, "Start billing", quick-start
// tiles, the day's cards and "Needs attention".

import { html } from '../lib/html.js';
import { money } from '../lib/money.js';
import { greeting, longDate } from '../shell/status.js';
import { homeFigures } from './home-figures.js';
import { S, SESSION, APP, role } from '../shell/state.js';
import { can } from '../shell/access.js';
import { allowed, go, drawCurrent } from '../shell/nav.js';
import { setHtml } from '../shell/ui.js';
import { prefs, KEYS } from '../shell/prefs.js';
import { SAMPLE_OWNER_PIN } from '../shell/sample-shop.js';
import { changeMyPin } from './staff.js';

/**
 * Cards and attention rows of later Parts (cash today, to pay suppliers,
 * online backup): each returns markup or null. Added with one line.
 * @type {Array<() => any>}
 */
export const homeCards = [];
/** @type {Array<() => any>} */
export const homeAttention = [];

/** Quick-start tiles: label, screen, permission, what the screen is opened with. */
const TILES = [
  { label: 'New bill', screen: 'bill', perm: 'bill', opts: { newBill: true } },
  { label: 'Receive payment', screen: 'customers', perm: 'payments', opts: { receive: true } },
  { label: 'Stock in', screen: 'inventory', perm: 'stock', opts: { tab: 'in' } },
  { label: 'Find a bill', screen: 'invoices', perm: 'bill', opts: {} },
  { label: 'Day-end cash', screen: 'cash', perm: 'cash.close', opts: { tab: 'close' } },
  { label: 'Reports', screen: 'reports', perm: 'reports', opts: {} },
];

/** "1 bill", "2 bills". */
const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;

const firstName = (name) => String(name ?? '').trim().split(/\s+/)[0] ?? '';

/** Names (kept as typed, never translated) and " and N more". */
function nameList(names, more) {
  return html`<span translate="no">${names.join(', ')}</span>${more ? html` <span>and ${more} more</span>` : ''}`;
}

export const homeScreen = {
  id: 'home',
  label: 'Home',
  icon: '🏠',
  onData: 'none',
  /** @param {HTMLElement} el */
  draw(el) {
    const now = Date.now();
    const r = role();
    const bossView = APP.mode !== 'server' || r === 'owner' || r === 'manager';
    const held = prefs.get(KEYS.held, []);
    const f = homeFigures({
      recent: S.recent, products: S.products, customers: S.customers,
      held: Array.isArray(held) ? held.length : 0, meId: SESSION.me?.id ?? '', now,
    });
    const me = SESSION.me;
    const samplePin = APP.mode === 'server' && me?.role === 'owner' && prefs.get(KEYS.samplePin, '') === me.id;
    const tiles = TILES.filter((t) => allowed(t.screen) && can(t.perm));
    const extraCards = homeCards.map((fn) => fn()).filter(Boolean);
    const extraAttention = homeAttention.map((fn) => fn()).filter(Boolean);

    const attention = [];
    if (f.lowStock.count) attention.push(html`<li><b>Running low</b>: ${nameList(f.lowStock.names, f.lowStock.more)}</li>`);
    if (bossView && f.lateCustomers.count) {
      attention.push(html`<li><b>Owing for over 30 days</b>: ${nameList(f.lateCustomers.names, f.lateCustomers.more)}</li>`);
    }
    if (f.held) attention.push(html`<li>${count(f.held, 'bill', 'bills')} on hold on this counter</li>`);
    attention.push(...extraAttention.map((a) => html`<li>${a}</li>`));

    setHtml(el, html`<div class="home">
      <div class="home-head"><div>
        <h1>${me ? `Welcome back, ${firstName(me.name)}` : `Welcome to ${S.settings.shopName}`}</h1>
        <div class="date"><span>${greeting(new Date(now).getHours())}</span> · <span>${longDate(now)}</span></div>
      </div>
      <div class="row-actions">
        ${allowed('bill') ? html`<button type="button" class="btn primary big" data-go="bill">Start billing · F1</button>` : ''}
        <button type="button" class="btn small ghost" data-refresh title="Refresh">↻ Refresh</button>
      </div></div>
      ${samplePin ? html`<div class="card warn-card" data-sample-pin>
        <div><b>You still log in with the sample PIN ${SAMPLE_OWNER_PIN}.</b><br>
        <span>Anyone on the shop's network can use it. Choose your own PIN now.</span></div>
        <button type="button" class="btn primary" data-change-pin>Change PIN</button></div>` : ''}
      ${tiles.length ? html`<div class="tiles">${tiles.map((t, i) => html`<button type="button" class="btn" data-tile="${i}">${t.label}</button>`)}</div>` : ''}
      <div class="cards">
        ${bossView ? html`
          <div class="card" data-card="today"><h3>Today's sales</h3><div class="big">${money(f.today.total)}</div>
            <div>${count(f.today.count, 'bill', 'bills')}</div>
            ${f.today.diff ? html`<div class="${f.today.diff > 0 ? 'up' : 'down'}">${money(Math.abs(f.today.diff))} ${f.today.diff > 0 ? 'more than yesterday' : 'less than yesterday'}</div>` : ''}</div>
          <div class="card" data-card="collect"><h3>To collect</h3><div class="big">${money(f.collect.total)}</div>
            <div>${count(f.collect.count, 'customer', 'customers')}</div>
            ${f.collect.late ? html`<div class="down">${f.collect.late} owe for over 30 days</div>` : ''}</div>`
        : html`<div class="card" data-card="mine"><h3>My bills today</h3><div class="big">${money(f.mine.total)}</div>
            <div>${count(f.mine.count, 'bill', 'bills')}</div></div>`}
        ${extraCards}
      </div>
      <div class="card attention"><h2>Needs attention</h2>
        ${attention.length ? html`<ul>${attention}</ul>` : html`<p class="muted">All good — Nothing needs attention right now</p>`}
      </div>
    </div>`);

    el.querySelector('[data-go]')?.addEventListener('click', () => go('bill', { newBill: true }));
    el.querySelector('[data-refresh]').addEventListener('click', () => drawCurrent());
    el.querySelector('[data-change-pin]')?.addEventListener('click', () => changeMyPin());
    el.querySelectorAll('[data-tile]').forEach((b) => b.addEventListener('click', () => {
      const t = tiles[Number(b.getAttribute('data-tile'))];
      go(t.screen, t.opts);
    }));
    const onPin = () => drawCurrent();
    document.addEventListener('vantorel:pin-changed', onPin);
    return () => document.removeEventListener('vantorel:pin-changed', onPin);
  },
};
