// The screen registry, `go`, and drawing the current screen. A screen of a
// later Part plugs in with one line in app.js: `registerScreen(def)`.

import { SCREENS, screenAllowed } from './perms.js';
import { S, APP, role } from './state.js';
import { can } from './access.js';

/**
 * @typedef {object} ScreenDef
 * @property {string} id the address fragment (`#home`)
 * @property {string} label shown in the navigation
 * @property {string} [icon]
 * @property {(ctx: {can: (p: string) => boolean, mode: string, role: string}) => boolean} [rule]
 *   the screen's own further rule (beyond the permission table)
 * @property {(el: HTMLElement, opts: object) => void | (() => void)} draw draws into `el`; may return a clean-up
 * @property {'redraw'|'none'|((el: HTMLElement) => void)} [onData] what a data change does (default: redraw)
 * @property {() => void} [afterShow] after drawing (focus)
 * @property {Record<string, Function>} [hooks] screen functions other modules may call (addProduct, newBill, …)
 */

/** @type {Map<string, ScreenDef>} */
const registry = new Map();
const listeners = new Set();

/** Adds a screen. */
export function registerScreen(def) {
  registry.set(def.id, def);
  for (const fn of listeners) fn();
}

/** Called when screens are added (the navigation redraws). */
export function onScreensChanged(fn) {
  listeners.add(fn);
}

export function screenDef(id) {
  return registry.get(id);
}

function ctx() {
  return { can, mode: APP.mode, role: role() };
}

/** Whether the user is offered this registered screen. */
export function allowed(id) {
  const def = registry.get(id);
  return !!def && screenAllowed(id, ctx(), def.rule);
}

/** Registered screens the user is offered, in navigation order. */
export function visibleScreens() {
  const order = (id) => {
    const i = SCREENS.indexOf(id);
    return i < 0 ? SCREENS.length : i;
  };
  return [...registry.values()].filter((d) => allowed(d.id)).sort((a, b) => order(a.id) - order(b.id));
}

/** The screen that an unknown or refused screen becomes: the bill screen (home until it exists). */
export function fallbackScreen() {
  return allowed('bill') ? 'bill' : 'home';
}

const view = { el: /** @type {HTMLElement|null} */ (null), cleanup: null, onShow: () => {} };

/** Where screens are drawn, and what runs after each `go` (the navigation marks the current screen). */
export function setViewHost(el, onShow) {
  view.el = el;
  view.onShow = onShow ?? (() => {});
}

/**
 * Goes to a screen: an unknown one or one whose rule fails becomes the
 * bill screen; the address fragment is set without a history entry.
 * @param {string} id
 * @param {object} [opts] passed to the screen's draw
 */
export function go(id, opts = {}) {
  const target = allowed(id) ? id : fallbackScreen();
  S.view = target;
  if (location.hash !== '#' + target) history.replaceState(null, '', '#' + target);
  drawCurrent(opts);
}

/** Draws the current screen again (keeping what the screen keeps itself, such as filters). */
export function drawCurrent(opts = {}) {
  const def = registry.get(S.view);
  if (!def || !view.el) return;
  if (typeof view.cleanup === 'function') view.cleanup();
  view.el.replaceChildren();
  view.el.dataset.screen = def.id;
  view.cleanup = def.draw(view.el, opts) ?? null;
  view.onShow(def.id);
  def.afterShow?.();
}

/** A data change: what the current screen does with it. */
export function dataChanged() {
  const def = registry.get(S.view);
  if (!def || !view.el) return;
  const how = def.onData ?? 'redraw';
  if (how === 'none') return;
  if (typeof how === 'function') how(view.el);
  else drawCurrent({ keep: true });
}
