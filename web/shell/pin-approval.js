// PIN approval: the owner's or a manager's consent typed at this counter.

import { html } from '../lib/html.js';
import { ROLE_LABELS } from './perms.js';
import { S, APP } from './state.js';
import { modal } from './ui.js';

/** Active owners and managers, who may allow an action. */
export function approvers(users) {
  return (users ?? []).filter((u) => u.active !== false && (u.role === 'owner' || u.role === 'manager'));
}

/**
 * "Permission needed": one of the active owners and managers types their
 * PIN. Resolves the approver's name, or null when the dialog is closed.
 * @param {string} [why] what needs the consent
 * @returns {Promise<string|null>}
 */
export function askApproval(why = '') {
  const list = approvers(S.users);
  return new Promise((resolve) => {
    let result = null;
    let sel = list[0]?.id ?? '';
    modal({
      title: 'Permission needed',
      body: html`${why ? html`<p>${why}</p>` : ''}
        <p class="muted">Ask the owner or a manager to type their PIN.</p>
        <div class="approvers">${list.map((u) => html`<button type="button" class="user-btn" data-user="${u.id}">
          <span><b translate="no">${u.name}</b><small>${ROLE_LABELS[u.role]}</small></span></button>`)}</div>
        <form novalidate data-form>
          <label class="field"><span>Their PIN</span><input type="password" name="pin" inputmode="numeric" maxlength="8" autocomplete="off"></label>
          <p class="err" data-err></p><button type="submit" hidden></button>
        </form>`,
      foot: html`<button type="button" class="btn ghost" data-cancel>Cancel</button><button type="button" class="btn primary" data-ok>Allow</button>`,
      onMount(box, close) {
        const input = /** @type {HTMLInputElement} */ (box.querySelector('input[name=pin]'));
        const err = box.querySelector('[data-err]');
        const mark = () => box.querySelectorAll('[data-user]').forEach((b) => b.classList.toggle('sel', b.getAttribute('data-user') === sel));
        box.querySelectorAll('[data-user]').forEach((b) => b.addEventListener('click', () => {
          sel = b.getAttribute('data-user');
          mark();
          input.focus();
        }));
        mark();
        async function check() {
          if (!sel) return void (err.textContent = 'Choose who allows this');
          try {
            const r = await APP.api('pin-check', { id: sel, pin: input.value });
            result = r?.name ?? '';
            close();
          } catch (e) {
            err.textContent = e?.message || 'Wrong PIN';
            input.value = '';
            input.focus();
          }
        }
        box.querySelector('[data-form]').addEventListener('submit', (e) => {
          e.preventDefault();
          check();
        });
        box.querySelector('[data-ok]').addEventListener('click', check);
        box.querySelector('[data-cancel]').addEventListener('click', close);
      },
      onClose: () => resolve(result),
    });
  });
}
