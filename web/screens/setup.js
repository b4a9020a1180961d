// First setup (server mode, no owner yet): the shop, the owner and the PIN.

import { html } from '../lib/html.js';
import { DEFAULT_SETTINGS, SETTINGS_COLLECTION, SETTINGS_ID } from '../lib/settings.js';
import { SHOP_TYPES, offFor } from '../shell/features.js';
import { pinOk } from '../shell/status.js';
import { prefs, KEYS } from '../shell/prefs.js';
import { setHtml } from '../shell/ui.js';
import { SAMPLE_OWNER_PIN, SAMPLE_OWNER_NAME, SAMPLE_SHOP_NAME } from '../shell/sample-shop.js';

/** Checks of the setup form, in order; "" when all pass. */
export function setupProblem({ shop, owner, pin, pin2 }) {
  if (!String(shop ?? '').trim() || !String(owner ?? '').trim()) return 'Enter shop name and your name';
  if (!pinOk(pin)) return 'PIN must be 4 to 8 digits';
  if (pin !== pin2) return 'The two PINs are different';
  return '';
}

/**
 * @param {HTMLElement} root
 * @param {object} o
 * @param {(path: string, body?: unknown) => Promise<any>} o.api
 * @param {(token: string) => void} o.setToken
 * @param {boolean} o.local the page is on the main computer
 * @param {{restoreOnline?: () => void}} [o.hooks] later Parts' buttons
 * @param {(me: object) => void} o.onDone
 */
export function drawSetup(root, { api, setToken, local, hooks = {}, onDone }) {
  setHtml(root, html`<div class="gate"><form class="card setup" autocomplete="off" novalidate>
    <h1>Welcome! Let's set up your shop</h1>
    <label class="field"><span>Shop / firm name</span><input type="text" name="shop" maxlength="80"></label>
    <label class="field"><span>Your name (owner)</span><input type="text" name="owner" maxlength="60"></label>
    <label class="field"><span>Type of shop</span><select name="type">
      ${SHOP_TYPES.map((t) => html`<option value="${t.key}">${t.label}</option>`)}
    </select></label>
    <label class="field"><span>Choose a PIN (4–8 digits)</span><input type="password" name="pin" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
    <label class="field"><span>Type the PIN again</span><input type="password" name="pin2" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
    <p class="err" data-err></p>
    <div class="actions">
      <button type="submit" class="btn primary big">Start using Vantorel</button>
      <button type="button" class="btn" data-sample>Open a sample shop (owner PIN ${SAMPLE_OWNER_PIN})</button>
      ${local && hooks.restoreOnline ? html`<button type="button" class="btn ghost" data-restore>New computer? Restore from online backup</button>` : ''}
    </div>
  </form></div>`);
  const form = /** @type {HTMLFormElement} */ (root.querySelector('form'));
  const err = root.querySelector('[data-err]');
  const buttons = () => form.querySelectorAll('button');
  const busy = (on) => buttons().forEach((b) => (b.disabled = on));

  async function finish({ name, pin, shopName, industry, demo }) {
    busy(true);
    err.textContent = '';
    try {
      const r = await api('setup', { name, pin });
      setToken(r.token);
      if (demo) {
        prefs.set(KEYS.demo, true);
        prefs.set(KEYS.samplePin, r.me.id);
      }
      await api('put', {
        c: SETTINGS_COLLECTION,
        i: SETTINGS_ID,
        d: { ...structuredClone(DEFAULT_SETTINGS), shopName, industry, off: offFor(industry) },
      });
      onDone(r.me);
    } catch (e) {
      err.textContent = e.message;
      busy(false);
    }
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const f = Object.fromEntries(new FormData(form));
    const v = { shop: String(f.shop), owner: String(f.owner), pin: String(f.pin), pin2: String(f.pin2) };
    const problem = setupProblem(v);
    if (problem) {
      err.textContent = problem;
      return;
    }
    finish({ name: v.owner.trim(), pin: v.pin, shopName: v.shop.trim(), industry: String(f.type), demo: false });
  });
  form.querySelector('[data-sample]').addEventListener('click', () =>
    finish({ name: SAMPLE_OWNER_NAME, pin: SAMPLE_OWNER_PIN, shopName: SAMPLE_SHOP_NAME, industry: 'grocery', demo: true }),
  );
  form.querySelector('[data-restore]')?.addEventListener('click', () => hooks.restoreOnline?.());
  form.querySelector('input')?.focus();
}
