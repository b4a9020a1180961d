// Quick jump (Ctrl+K): the "Go to" dialog.

import { html } from '../lib/html.js';
import { jumpResults } from './jump.js';
import { S } from './state.js';
import { can } from './access.js';
import { visibleScreens, allowed, go, screenDef } from './nav.js';
import { modal, setHtml } from './ui.js';

const KIND = { screen: 'Screen', item: 'Item', customer: 'Customer', bill: 'Bill' };

/** What a row opens. Items, customers and bills need their screens (bill, invoices, products, customers). */
function open(row) {
  if (row.kind === 'screen') return go(row.id);
  if (row.kind === 'item') {
    if (allowed('bill') && can('bill') && screenDef('bill')?.hooks?.addProduct) {
      go('bill');
      return screenDef('bill').hooks.addProduct(row.doc);
    }
    return go('products', { filter: row.label });
  }
  if (row.kind === 'customer') return go('customers', { filter: row.label });
  if (row.kind === 'bill') return screenDef('invoices')?.hooks?.preview?.(row.doc);
}

export function quickJump() {
  let seq = 0;
  let rows = [];
  let sel = 0;
  modal({
    title: 'Go to',
    body: html`<input type="text" data-q placeholder="Screen, item, customer or bill number" autocomplete="off">
      <ul class="jump-list" data-list role="listbox"></ul>`,
    onMount(box, close) {
      const input = /** @type {HTMLInputElement} */ (box.querySelector('[data-q]'));
      const list = box.querySelector('[data-list]');
      const show = () => {
        setHtml(list, html`${rows.map((r, i) => html`<li class="${i === sel ? 'sel' : ''}" data-i="${i}" role="option">
          <span><span translate="${r.kind === 'screen' ? 'yes' : 'no'}">${r.label}</span>${r.sub ? html` <span class="muted" translate="no">${r.sub}</span>` : ''}</span>
          <span class="kind">${KIND[r.kind]}</span></li>`)}`);
        list.querySelectorAll('[data-i]').forEach((li) => li.addEventListener('click', () => {
          close();
          open(rows[Number(li.getAttribute('data-i'))]);
        }));
      };
      input.addEventListener('input', async () => {
        const mine = ++seq;
        const q = input.value;
        const src = {
          screens: visibleScreens().map((d) => ({ id: d.id, label: d.label })),
          products: allowed('bill') || allowed('products') ? S.products : [],
          customers: allowed('customers') ? S.customers : [],
          bills: allowed('invoices') && can('bill') ? S.recent : undefined,
        };
        const found = await Promise.resolve(jumpResults(q, src));
        if (mine !== seq) return; // an older answer after newer typing
        rows = found;
        sel = 0;
        show();
      });
      input.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
          e.preventDefault();
          if (!rows.length) return;
          sel = (sel + (e.key === 'ArrowDown' ? 1 : rows.length - 1)) % rows.length;
          show();
        } else if (e.key === 'Enter' && rows[sel]) {
          e.preventDefault();
          const row = rows[sel];
          close();
          open(row);
        }
      });
    },
  });
}
