// Login (server mode, nobody logged in): a welcome panel and "Who is
// billing?" with the users, the PIN dots and the keypad. Also the owner
// PIN reset with the recovery code, on the main computer.

import { html } from '../lib/html.js';
import { ROLE_LABELS } from '../shell/perms.js';
import { greeting, longDate, clockTime, pinOk } from '../shell/status.js';
import { prefs, KEYS } from '../shell/prefs.js';
import { setHtml, modal, dialogOpen } from '../shell/ui.js';
import { SAMPLE_OWNER_PIN } from '../shell/sample-shop.js';

export const MAX_PIN = 8;

/** Checks of the owner PIN reset, in order; "" when all pass. */
export function resetProblem({ code, pin, pin2 }) {
  if (!String(code ?? '').trim()) return 'Type the code';
  if (!pinOk(pin)) return 'The new PIN must be 4 to 8 digits';
  if (pin !== pin2) return 'The two PINs are different';
  return '';
}

/** Whether a key press belongs to a field or a dialog rather than the keypad. */
function typingElsewhere(target) {
  const el = /** @type {HTMLElement|null} */ (target);
  return dialogOpen() || !!el?.closest?.('input, select, textarea, [contenteditable]');
}

/**
 * @param {HTMLElement} root
 * @param {object} o
 * @param {any} o.state the /api/state answer
 * @param {(path: string, body?: unknown) => Promise<any>} o.api
 * @param {(token: string) => void} o.setToken
 * @param {(me: object) => void} o.onDone
 * @returns {() => void} stops the clock and the keyboard
 */
export function drawLogin(root, { state, api, setToken, onDone }) {
  const users = Array.isArray(state.users) ? state.users : [];
  const w = state.welcome ?? {};
  const last = prefs.get(KEYS.lastUser, '');
  let sel = users.some((u) => u.id === last) ? last : users[0]?.id ?? '';
  let pin = '';
  let busy = false;
  const owners = users.filter((u) => u.role === 'owner');

  setHtml(root, html`<div class="gate"><div class="login">
    <section class="card welcome">
      <div class="greet"><h2 data-greet></h2><div class="muted" data-clock></div></div>
      ${w.logo ? html`<img src="${w.logo}" alt="">` : ''}
      <div class="shop" translate="no">${w.shopName || ''}</div>
      <div class="today"><span>Today's bills</span>: <b>${w.todayBills ?? 0}</b></div>
    </section>
    <section class="card">
      <h2>Who is billing?</h2>
      <div class="users">${users.map((u) => html`<button type="button" class="user-btn" data-user="${u.id}">
        <span class="ini" translate="no">${(u.name || '?').trim().charAt(0).toUpperCase()}</span>
        <span><b translate="no">${u.name}</b><small>${ROLE_LABELS[u.role] ?? u.role}</small></span></button>`)}</div>
      <div class="dots" data-dots aria-label="PIN"></div>
      <div class="keypad">
        ${[1, 2, 3, 4, 5, 6, 7, 8, 9].map((d) => html`<button type="button" data-key="${d}">${d}</button>`)}
        <button type="button" class="clr" data-key="clear">Clear</button>
        <button type="button" data-key="0">0</button>
        <button type="button" class="go" data-key="enter">Login</button>
      </div>
      <p class="err" data-err role="alert"></p>
      ${state.local && owners.length ? html`<button type="button" class="link" data-forgot>Forgot owner PIN?</button>` : ''}
    </section>
  </div></div>`);

  const err = root.querySelector('[data-err]');
  const dots = root.querySelector('[data-dots]');
  const greetEl = root.querySelector('[data-greet]');
  const clockEl = root.querySelector('[data-clock]');

  function showDots() {
    const n = Math.max(4, pin.length);
    dots.replaceChildren(...Array.from({ length: n }, (_, i) => {
      const d = document.createElement('i');
      if (i < pin.length) d.className = 'on';
      return d;
    }));
    dots.dataset.count = String(pin.length);
  }
  function showUsers() {
    root.querySelectorAll('[data-user]').forEach((b) => b.classList.toggle('sel', b.getAttribute('data-user') === sel));
  }
  function tick() {
    const now = Date.now();
    greetEl.textContent = greeting(new Date(now).getHours());
    clockEl.textContent = `${longDate(now)} · ${clockTime(now)}`;
  }

  async function login() {
    if (busy) return;
    if (!sel) {
      err.textContent = 'Choose your name';
      return;
    }
    if (!pin) {
      err.textContent = 'Type your PIN';
      return;
    }
    busy = true;
    const typed = pin;
    try {
      const r = await api('login', { id: sel, pin: typed });
      setToken(r.token);
      prefs.set(KEYS.lastUser, sel);
      if (r.me?.role === 'owner' && typed === SAMPLE_OWNER_PIN) prefs.set(KEYS.samplePin, r.me.id);
      else if (prefs.get(KEYS.samplePin, '') === r.me?.id) prefs.remove(KEYS.samplePin);
      stop();
      onDone(r.me);
    } catch (e) {
      pin = '';
      showDots();
      err.textContent = e.message;
    } finally {
      busy = false;
    }
  }

  function press(key) {
    if (key === 'enter') return void login();
    if (key === 'clear') pin = '';
    else if (key === 'back') pin = pin.slice(0, -1);
    else if (/^[0-9]$/.test(key) && pin.length < MAX_PIN) pin += key;
    err.textContent = '';
    showDots();
  }

  root.querySelectorAll('[data-key]').forEach((b) => b.addEventListener('click', () => press(b.getAttribute('data-key'))));
  root.querySelectorAll('[data-user]').forEach((b) => b.addEventListener('click', () => {
    sel = b.getAttribute('data-user');
    pin = '';
    err.textContent = '';
    showUsers();
    showDots();
  }));
  root.querySelector('[data-forgot]')?.addEventListener('click', () => resetOwnerPin(owners, api, (msg) => {
    err.textContent = '';
    const ok = document.createElement('span');
    ok.className = 'ok-text';
    ok.textContent = msg;
    err.replaceChildren(ok);
  }));

  function onKey(e) {
    if (typingElsewhere(e.target) || e.ctrlKey || e.metaKey || e.altKey) return;
    if (/^[0-9]$/.test(e.key)) press(e.key);
    else if (e.key === 'Backspace') press('back');
    else if (e.key === 'Enter') press('enter');
    else return;
    e.preventDefault();
  }
  document.addEventListener('keydown', onKey);
  const clock = setInterval(tick, 15_000);
  function stop() {
    clearInterval(clock);
    document.removeEventListener('keydown', onKey);
  }
  tick();
  showUsers();
  showDots();
  return stop;
}

/** "Reset owner PIN" with the recovery code written down when online backup was turned on. */
function resetOwnerPin(owners, api, done) {
  modal({
    title: 'Reset owner PIN',
    body: html`<form novalidate data-form>
      ${owners.length > 1 ? html`<label class="field"><span>Owner</span><select name="userId">
        ${owners.map((o) => html`<option value="${o.id}">${o.name}</option>`)}</select></label>` : ''}
      <label class="field"><span>Recovery code</span><input type="text" name="code" placeholder="QZR1-…" autocomplete="off" spellcheck="false"></label>
      <label class="field"><span>New PIN (4–8 digits)</span><input type="password" name="pin" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
      <label class="field"><span>Type the new PIN again</span><input type="password" name="pin2" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
      <p class="err" data-err></p>
      <button type="submit" hidden></button>
    </form>`,
    foot: html`<button type="button" class="btn ghost" data-cancel>Cancel</button><button type="button" class="btn primary" data-ok>Set new PIN</button>`,
    onMount(box, close) {
      const form = /** @type {HTMLFormElement} */ (box.querySelector('[data-form]'));
      const err = box.querySelector('[data-err]');
      async function submit() {
        const f = Object.fromEntries(new FormData(form));
        const v = { code: String(f.code ?? '').trim(), pin: String(f.pin ?? ''), pin2: String(f.pin2 ?? '') };
        const problem = resetProblem(v);
        if (problem) {
          err.textContent = problem;
          return;
        }
        const userId = String(f.userId ?? owners[0]?.id ?? '');
        try {
          const r = await api('pin-reset', { mode: 'recovery', code: v.code, pin: v.pin, userId });
          close();
          done(`New PIN set for ${r.name}. Log in with it.`);
        } catch (e) {
          err.textContent = e.message;
        }
      }
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        submit();
      });
      box.querySelector('[data-ok]').addEventListener('click', submit);
      box.querySelector('[data-cancel]').addEventListener('click', close);
    },
  });
}
