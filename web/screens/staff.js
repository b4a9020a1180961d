// Staff (owner, server mode): who may log in, their role and PIN.
// Also "Change my PIN", which every logged-in user may open.

import { html } from '../lib/html.js';
import { num } from '../lib/money.js';
import { newId } from '../lib/records.js';
import { ROLE_LABELS } from '../shell/perms.js';
import { pinOk } from '../shell/status.js';
import { S, SESSION, APP } from '../shell/state.js';
import { feat } from '../shell/access.js';
import { setHtml, modal, toast } from '../shell/ui.js';
import { prefs, KEYS } from '../shell/prefs.js';

/**
 * Checks of the staff form, in order; "" when all pass.
 * @param {{name: string, pin: string, isNew: boolean, commission: string|number, team: boolean}} v
 */
export function staffProblem({ name, pin, isNew, commission, team }) {
  if (!String(name ?? '').trim()) return 'Enter a name';
  if (isNew && !pin) return 'Choose a PIN for the new staff member';
  if (pin && !pinOk(pin)) return 'PIN must be 4 to 8 digits';
  if (team) {
    const c = num(commission);
    if (c < 0 || c > 100) return 'Commission must be 0 to 100';
  }
  return '';
}

/** The roles offered for a user: salesman only with the team switch on or when the user already is one. */
export function rolesOffered(currentRole, teamOn) {
  return ['cashier', ...(teamOn || currentRole === 'salesman' ? ['salesman'] : []), 'manager', 'owner'];
}

export const staffScreen = {
  id: 'staff',
  label: 'Staff',
  icon: '👥',
  rule: (x) => x.mode === 'server' && x.role === 'owner',
  /** @param {HTMLElement} el */
  draw(el) {
    const team = feat('team');
    setHtml(el, html`<div class="screen-head"><h1>Staff</h1>
      <div class="row-actions"><button type="button" class="btn" data-mypin>Change my PIN</button>
      <button type="button" class="btn primary" data-add>Add staff member</button></div></div>
      <table class="table"><thead><tr><th>Name</th><th>Role</th>${team ? html`<th class="hide-narrow">Commission %</th>` : ''}<th>Login</th><th></th></tr></thead>
      <tbody>${S.users.map((u) => html`<tr data-id="${u.id}">
        <td translate="no">${u.name}</td>
        <td>${ROLE_LABELS[u.role] ?? u.role}</td>
        ${team ? html`<td class="hide-narrow">${u.commission ?? 0}</td>` : ''}
        <td>${u.active === false ? html`<span class="tag bad">Blocked</span>` : html`<span class="tag">Allowed</span>`}</td>
        <td class="row-actions"><button type="button" class="btn small" data-edit="${u.id}">Edit</button></td>
      </tr>`)}</tbody></table>
      ${S.users.length ? '' : html`<p class="muted">Loading…</p>`}
`);
    el.querySelector('[data-add]').addEventListener('click', () => editStaff(null));
    el.querySelector('[data-mypin]').addEventListener('click', () => changeMyPin());
    el.querySelectorAll('[data-edit]').forEach((b) =>
      b.addEventListener('click', () => editStaff(S.users.find((u) => u.id === b.getAttribute('data-edit')) ?? null)),
    );
  },
};

/** "Add staff member" / "Edit <name>". */
export function editStaff(user) {
  const team = feat('team');
  const isNew = !user;
  const self = !isNew && user.id === SESSION.me?.id;
  const roles = rolesOffered(user?.role, team);
  modal({
    title: isNew ? 'Add staff member' : `Edit ${user.name}`,
    body: html`<form novalidate data-form>
      <label class="field"><span>Name</span><input type="text" name="name" maxlength="60" value="${user?.name ?? ''}"></label>
      <label class="field"><span>Role</span><select name="role">
        ${roles.map((r) => html`<option value="${r}" ${(user?.role ?? 'cashier') === r ? 'selected' : ''}>${ROLE_LABELS[r]}</option>`)}
      </select></label>
      <label class="field"><span>${isNew ? 'PIN (4–8 digits)' : 'New PIN (leave empty to keep the old one)'}</span>
        <input type="password" name="pin" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
      ${self ? '' : html`<label class="field"><span>Login</span><select name="active">
        <option value="yes" ${user?.active === false ? '' : 'selected'}>Login allowed</option>
        <option value="no" ${user?.active === false ? 'selected' : ''}>Blocked</option></select></label>`}
      ${team ? html`<label class="field"><span>Commission %</span><input type="number" name="commission" min="0" max="100" step="0.01" value="${user?.commission ?? 0}"></label>` : ''}
      <p class="err" data-err></p>
      <button type="submit" hidden></button>
    </form>`,
    foot: html`<button type="button" class="btn ghost" data-cancel>Cancel</button><button type="button" class="btn primary" data-ok>Save</button>`,
    onMount(box, close) {
      const form = /** @type {HTMLFormElement} */ (box.querySelector('[data-form]'));
      const err = box.querySelector('[data-err]');
      let saving = false;
      async function save() {
        if (saving) return;
        const f = Object.fromEntries(new FormData(form));
        const v = { name: String(f.name ?? '').trim(), pin: String(f.pin ?? ''), isNew, commission: f.commission ?? 0, team };
        const problem = staffProblem(v);
        if (problem) {
          err.textContent = problem;
          return;
        }
        const id = user?.id ?? newId('users');
        const doc = {
          name: v.name,
          role: String(f.role),
          commission: team ? num(f.commission) : num(user?.commission),
          active: self ? true : f.active !== 'no',
          createdAt: user?.createdAt ?? Date.now(),
        };
        saving = true;
        try {
          await S.store.put('users', id, doc);
          if (v.pin) await APP.api('pin', { userId: id, pin: v.pin });
          if (v.pin && self) prefs.remove(KEYS.samplePin);
          close();
          toast(isNew ? 'Staff member added' : 'Saved');
        } catch (e) {
          err.textContent = e.message;
        } finally {
          saving = false;
        }
      }
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        save();
      });
      box.querySelector('[data-ok]').addEventListener('click', save);
      box.querySelector('[data-cancel]').addEventListener('click', close);
    },
  });
}

/** "Change my PIN": the current PIN (not for the owner) and the new one twice. */
export function changeMyPin() {
  const me = SESSION.me;
  if (!me) return;
  const askOld = me.role !== 'owner';
  modal({
    title: 'Change my PIN',
    body: html`<form novalidate data-form>
      ${askOld ? html`<label class="field"><span>Current PIN</span><input type="password" name="old" inputmode="numeric" maxlength="8" autocomplete="current-password"></label>` : ''}
      <label class="field"><span>New PIN (4–8 digits)</span><input type="password" name="pin" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
      <label class="field"><span>Type the new PIN again</span><input type="password" name="pin2" inputmode="numeric" maxlength="8" autocomplete="new-password"></label>
      <p class="err" data-err></p>
      <button type="submit" hidden></button>
    </form>`,
    foot: html`<button type="button" class="btn ghost" data-cancel>Cancel</button><button type="button" class="btn primary" data-ok>Change PIN</button>`,
    onMount(box, close) {
      const form = /** @type {HTMLFormElement} */ (box.querySelector('[data-form]'));
      const err = box.querySelector('[data-err]');
      async function save() {
        const f = Object.fromEntries(new FormData(form));
        const pin = String(f.pin ?? '');
        if (askOld && !String(f.old ?? '')) return void (err.textContent = 'Type your current PIN');
        if (!pinOk(pin)) return void (err.textContent = 'The new PIN must be 4 to 8 digits');
        if (pin !== String(f.pin2 ?? '')) return void (err.textContent = 'The two PINs are different');
        try {
          await APP.api('pin', { userId: me.id, pin, oldPin: askOld ? String(f.old) : '' });
          prefs.remove(KEYS.samplePin);
          close();
          toast('PIN changed');
          document.dispatchEvent(new CustomEvent('vantorel:pin-changed'));
        } catch (e) {
          err.textContent = e.message;
        }
      }
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        save();
      });
      box.querySelector('[data-ok]').addEventListener('click', save);
      box.querySelector('[data-cancel]').addEventListener('click', close);
    },
  });
}
