// Settings: one screen of cards, offered to every role. Each card says when
// it is shown (shop settings need the settings permission; this computer's
// printers do not) and draws itself into its own box; later cards join the
// list below.

import { html } from '../lib/html.js';
import { drawCurrent } from '../shell/nav.js';
import { setHtml } from '../shell/ui.js';
import { printersCard } from './settings-printers.js';

/**
 * @typedef {object} SettingsCard
 * @property {string} id
 * @property {() => boolean} show whether the card is shown to this user, in this mode
 * @property {(box: HTMLElement) => (void | (() => void))} draw draws into its box; may return a clean-up
 */

/** @type {SettingsCard[]} */
const CARDS = [printersCard];

const typing = (el) => {
  const a = document.activeElement;
  return !!a && el.contains(a) && a.matches('input:not([type=checkbox]):not([type=radio]), textarea');
};

export const settingsScreen = {
  id: 'settings',
  label: 'Settings',
  icon: '⚙️',
  /** @param {HTMLElement} el */
  draw(el) {
    const cards = CARDS.filter((c) => c.show());
    setHtml(el, html`<div class="screen-head"><h1>Settings</h1></div>
      ${cards.length
        ? html`<div class="settings-cards">${cards.map((c) => html`<section class="card settings-card" data-card="${c.id}"></section>`)}</div>`
        : html`<p class="muted">Printers are chosen in Vantorel on the main computer. Here bills print through the browser's print window.</p>`}`);
    const cleanups = cards.map((c) => c.draw(/** @type {HTMLElement} */ (el.querySelector(`[data-card="${c.id}"]`))));
    return () => cleanups.forEach((f) => f?.());
  },
  /** A data change redraws the cards, but not under the hands of someone typing in a field. */
  onData(el) {
    if (!typing(el)) drawCurrent({ keep: true });
  },
};
