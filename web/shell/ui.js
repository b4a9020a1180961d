// Messages and dialogs: toast, toastAction, modal, confirmBox.

import { html } from '../lib/html.js';

/** Sets an element's markup from an `html` result. */
export function setHtml(el, markup) {
  el.innerHTML = String(markup);
  return el;
}

/** A new element from an `html` result holding one root element. */
export function elFrom(markup) {
  const t = document.createElement('template');
  t.innerHTML = String(markup).trim();
  return /** @type {HTMLElement} */ (t.content.firstElementChild);
}

function toastBox() {
  let box = document.getElementById('toasts');
  if (!box) {
    box = document.createElement('div');
    box.id = 'toasts';
    box.setAttribute('role', 'status');
    box.setAttribute('aria-live', 'polite');
    document.body.append(box);
  }
  return box;
}

/** A message for 2.4 s (4.2 s when `bad`). */
export function toast(text, bad = false) {
  const t = elFrom(html`<div class="toast ${bad ? 'bad' : ''}">${text}</div>`);
  toastBox().append(t);
  setTimeout(() => t.remove(), bad ? 4200 : 2400);
  return t;
}

let actionToast = null;
/**
 * One message with one button (default 6 s); a new one replaces the old.
 * @param {string} text @param {string} label @param {() => void} action @param {number} [ms]
 */
export function toastAction(text, label, action, ms = 6000) {
  actionToast?.remove();
  const t = elFrom(html`<div class="toast action"><span>${text}</span> <button type="button" class="btn small">${label}</button></div>`);
  t.querySelector('button').addEventListener('click', () => {
    t.remove();
    action();
  });
  toastBox().append(t);
  actionToast = t;
  setTimeout(() => {
    t.remove();
    if (actionToast === t) actionToast = null;
  }, ms);
  return t;
}

/** @type {{el: HTMLElement, close: () => void}[]} */
const stack = [];
/** Called after any dialog closes (the shell returns the focus to the bill search box). */
export const dialogHooks = { afterClose: () => {} };

/** Whether a dialog is open. */
export function dialogOpen() {
  return stack.length > 0;
}

/** Closes the top dialog; true when there was one. */
export function closeTopDialog() {
  const top = stack[stack.length - 1];
  if (!top) return false;
  top.close();
  return true;
}

/**
 * Opens a dialog. ✕, Escape (the top dialog) or a press on the dark
 * surround close it; the first input gets the focus.
 * @param {object} o
 * @param {string|object} o.title text or `html` markup
 * @param {object|string} [o.body] `html` markup or text
 * @param {object|string} [o.foot] `html` markup or text (buttons)
 * @param {boolean} [o.wide]
 * @param {(box: HTMLElement, close: () => void) => void} [o.onMount]
 * @param {() => void} [o.onClose]
 * @returns {{el: HTMLElement, close: () => void}}
 */
export function modal({ title, body = '', foot = '', wide = false, onMount, onClose }) {
  const back = elFrom(html`<div class="modal-back">
    <div class="modal ${wide ? 'wide' : ''}" role="dialog" aria-modal="true">
      <div class="modal-head"><h2>${title}</h2><button type="button" class="icon-btn modal-x" aria-label="Close">✕</button></div>
      <div class="modal-body">${body}</div>
      ${foot ? html`<div class="modal-foot">${foot}</div>` : ''}
    </div>
  </div>`);
  let closed = false;
  const handle = {
    el: /** @type {HTMLElement} */ (back.querySelector('.modal')),
    close() {
      if (closed) return;
      closed = true;
      back.remove();
      const i = stack.indexOf(handle);
      if (i >= 0) stack.splice(i, 1);
      onClose?.();
      if (!stack.length) dialogHooks.afterClose();
    },
  };
  back.querySelector('.modal-x').addEventListener('click', () => handle.close());
  back.addEventListener('mousedown', (e) => {
    if (e.target === back) handle.close();
  });
  document.body.append(back);
  stack.push(handle);
  onMount?.(handle.el, handle.close);
  const first = handle.el.querySelector('.modal-body input, .modal-body select, .modal-body textarea');
  (/** @type {HTMLElement|null} */ (first) ?? handle.el.querySelector('.modal-foot button'))?.focus();
  return handle;
}

/**
 * Asks a question; resolves true only on the OK button.
 * @param {string} title @param {string} text @param {string} [okLabel] @param {boolean} [danger]
 * @returns {Promise<boolean>}
 */
export function confirmBox(title, text, okLabel = 'OK', danger = false) {
  return new Promise((resolve) => {
    let answer = false;
    modal({
      title,
      body: html`<p>${text}</p>`,
      foot: html`<button type="button" class="btn ghost" data-act="cancel">Cancel</button>
        <button type="button" class="btn ${danger ? 'danger' : 'primary'}" data-act="ok">${okLabel}</button>`,
      onMount(box, close) {
        box.querySelector('[data-act=cancel]').addEventListener('click', close);
        box.querySelector('[data-act=ok]').addEventListener('click', () => {
          answer = true;
          close();
        });
      },
      onClose: () => resolve(answer),
    });
  });
}
