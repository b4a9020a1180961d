// Offers: category and brand discounts, combo prices and coupon codes.
// A table of every offer, and the form that makes, changes, switches off
// and deletes one. The rules behind it are in lib/offers.js and lib/prices.js.

import { html } from '../lib/html.js';
import { num, qfmt } from '../lib/money.js';
import { newId } from '../lib/records.js';
import {
  OFFER_TYPES, OFFER_NAMES, DEFAULT_OFFER_PCT, offerDetails, offerDates, offerRunning, checkOffer, productByName,
} from '../lib/offers.js';
import { S } from '../shell/state.js';
import { setHtml, modal, toast, confirmBox } from '../shell/ui.js';

/** @typedef {import('../lib/types.js').Offer} Offer */

const MODE_LABELS = { both: 'Retail and wholesale', retail: 'Retail bills only', wholesale: 'Wholesale bills only' };

/** Offers newest first, the running ones before those switched off or over. */
function sortedOffers() {
  return [...S.offers].sort((a, b) => Number(offerRunning(b)) - Number(offerRunning(a)) || num(b.updatedAt) - num(a.updatedAt));
}

export const offersScreen = {
  id: 'offers',
  label: 'Offers',
  icon: '🏷️',
  /** @param {HTMLElement} el */
  draw(el) {
    const offers = sortedOffers();
    setHtml(el, html`<div class="screen-head"><h1>Offers</h1>
      <div class="row-actions"><button type="button" class="btn primary" data-act="new">New offer</button></div></div>
      ${offers.length ? html`<table class="table offers"><thead><tr>
        <th>Name</th><th>Type</th><th>Details</th><th class="hide-narrow">Dates</th><th>Status</th><th></th></tr></thead>
      <tbody>${offers.map((o) => {
        const running = offerRunning(o);
        return html`<tr data-id="${o.id}">
          <td>${o.name}</td>
          <td>${OFFER_TYPES[o.type] ?? o.type}</td>
          <td>${offerDetails(o, S.products)}</td>
          <td class="hide-narrow">${offerDates(o)}</td>
          <td><span class="tag ${running ? 'on' : 'bad'}">${running ? 'Running' : 'Off'}</span></td>
          <td class="row-actions">
            <button type="button" class="btn small" data-act="edit">Edit</button>
            <button type="button" class="btn small ghost" data-act="toggle">${o.active === false ? 'Switch on' : 'Switch off'}</button>
          </td></tr>`;
      })}</tbody></table>`
        : html`<p class="muted">No offers yet. Make a discount for a category or brand, a combo price or a coupon code with "New offer".</p>`}`);

    const onClick = (e) => {
      const btn = /** @type {HTMLElement} */ (e.target).closest('[data-act]');
      if (!btn) return;
      const offer = S.offers.find((o) => o.id === btn.closest('tr')?.dataset.id) ?? null;
      if (btn.dataset.act === 'new') editOffer(null);
      else if (offer && btn.dataset.act === 'edit') editOffer(offer);
      else if (offer && btn.dataset.act === 'toggle') switchOffer(offer, offer.active === false);
    };
    // The view element outlives this drawing; the shell calls the clean-up before the next one.
    el.addEventListener('click', onClick);
    return () => el.removeEventListener('click', onClick);
  },
};

/** Switches an offer on or off from the table. */
async function switchOffer(offer, on) {
  try {
    await S.store.patch('offers', offer.id, { active: on, updatedAt: Date.now() });
    toast(on ? `${offer.name} is on` : `${offer.name} is off`);
  } catch (err) {
    toast(err.message, true);
  }
}

/** The fields of one offer type in the form. */
function typeFields(type, draft) {
  if (type === 'category' || type === 'brand') {
    const values = [...new Set(S.products.map((p) => String(p[type] ?? '').trim()).filter(Boolean))].sort();
    return html`<label class="field"><span>${type === 'category' ? 'Category' : 'Brand'}</span>
        <input type="text" name="target" list="offer-targets" value="${draft.target ?? ''}" autocomplete="off"></label>
      <datalist id="offer-targets">${values.map((v) => html`<option value="${v}"></option>`)}</datalist>
      <label class="field"><span>Discount %</span>
        <input type="number" name="pct" min="1" max="100" step="any" inputmode="decimal" value="${draft.pct || DEFAULT_OFFER_PCT}"></label>`;
  }
  if (type === 'coupon') {
    const blank = (v) => (num(v) > 0 ? v : '');
    return html`<label class="field"><span>Code</span>
        <input type="text" name="code" value="${draft.code ?? ''}" autocomplete="off" style="text-transform:uppercase"></label>
      <label class="field"><span>% off</span>
        <input type="number" name="pct" min="0" max="100" step="any" inputmode="decimal" value="${blank(draft.pct)}"></label>
      <label class="field"><span>₹ off (instead of %)</span>
        <input type="number" name="flat" min="0" step="any" inputmode="decimal" value="${blank(draft.flat)}"></label>
      <label class="field"><span>Minimum bill ₹</span>
        <input type="number" name="minBill" min="0" step="any" inputmode="decimal" value="${blank(draft.minBill)}"></label>
      <label class="field"><span>Maximum discount ₹</span>
        <input type="number" name="maxOff" min="0" step="any" inputmode="decimal" value="${blank(draft.maxOff)}"></label>
      <label class="field"><span>Uses allowed (empty = no limit)</span>
        <input type="number" name="maxUses" min="0" step="1" inputmode="numeric" value="${blank(draft.maxUses)}"></label>`;
  }
  return html`<div class="field"><span>Items</span>
      <ul class="combo-items">${(draft.items ?? []).map((it, i) => {
        const p = S.products.find((x) => x.id === it.pid);
        return html`<li>${qfmt(it.qty)} × ${p?.name ?? '(removed item)'}
          <button type="button" class="btn small ghost" data-remove="${i}" aria-label="Remove">✕</button></li>`;
      })}</ul></div>
    <div class="combo-add">
      <label class="field"><span>Item</span>
        <input type="text" name="itemName" list="offer-products" autocomplete="off"></label>
      <datalist id="offer-products">${S.products.filter((p) => p.active !== false).map((p) => html`<option value="${p.name}"></option>`)}</datalist>
      <label class="field"><span>Quantity</span>
        <input type="number" name="itemQty" min="0" step="any" inputmode="decimal" value="1"></label>
      <button type="button" class="btn" data-add-item>Add item</button>
    </div>
    <label class="field"><span>Combo price ₹</span>
      <input type="number" name="price" min="0" step="any" inputmode="decimal" value="${num(draft.price) > 0 ? draft.price : ''}"></label>`;
}

/**
 * "New offer" / "Edit offer".
 * @param {Offer|null} offer
 */
export function editOffer(offer) {
  const isNew = !offer;
  const draft = { type: 'category', mode: 'both', from: '', to: '', active: true, items: [], ...(offer ?? {}) };
  draft.items = (draft.items ?? []).map((it) => ({ ...it }));

  const form = () => html`<form novalidate data-form class="offer-form">
    <label class="field"><span>Type</span><select name="type">
      ${Object.entries(OFFER_TYPES).map(([k, label]) => html`<option value="${k}" ${draft.type === k ? 'selected' : ''}>${label}</option>`)}
    </select></label>
    <label class="field"><span>Name</span>
      <input type="text" name="name" maxlength="60" value="${draft.name ?? ''}" placeholder="${OFFER_NAMES[draft.type]}"></label>
    <label class="field"><span>For</span><select name="mode">
      ${Object.entries(MODE_LABELS).map(([k, label]) => html`<option value="${k}" ${draft.mode === k ? 'selected' : ''}>${label}</option>`)}
    </select></label>
    <label class="field"><span>From (empty = now)</span><input type="date" name="from" value="${draft.from ?? ''}"></label>
    <label class="field"><span>To (empty = no end)</span><input type="date" name="to" value="${draft.to ?? ''}"></label>
    <label class="field check"><input type="checkbox" name="active" ${draft.active !== false ? 'checked' : ''}> <span>Offer is on</span></label>
    <div data-type-fields>${typeFields(draft.type, draft)}</div>
  </form>`;

  /** Copies what is typed into the draft, so a redraw of the form keeps it. */
  const read = (box) => {
    const f = /** @type {HTMLFormElement} */ (box.querySelector('[data-form]'));
    const v = (name) => /** @type {HTMLInputElement|null} */ (f.elements.namedItem(name))?.value;
    Object.assign(draft, { type: v('type'), name: v('name'), mode: v('mode'), from: v('from'), to: v('to') });
    draft.active = /** @type {HTMLInputElement} */ (f.elements.namedItem('active')).checked;
    for (const k of ['target', 'pct', 'code', 'flat', 'minBill', 'maxOff', 'maxUses', 'price']) {
      const val = v(k);
      if (val !== undefined) draft[k] = val;
    }
  };

  modal({
    title: isNew ? 'New offer' : 'Edit offer',
    body: html`<div data-form-host>${form()}</div>`,
    foot: html`${isNew ? '' : html`<button type="button" class="btn danger ghost" data-act="delete">Delete</button>`}
      <button type="button" class="btn ghost" data-act="cancel">Cancel</button>
      <button type="button" class="btn primary" data-act="save">Save offer</button>`,
    onMount(box, close) {
      const host = /** @type {HTMLElement} */ (box.querySelector('[data-form-host]'));
      const redraw = () => setHtml(host, form());
      host.addEventListener('change', (e) => {
        if (/** @type {HTMLElement} */ (e.target).getAttribute('name') !== 'type') return;
        read(box);
        // A discount % means something else for each type: the new type starts from its own default.
        delete draft.pct;
        redraw();
      });
      host.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' || /** @type {HTMLElement} */ (e.target).tagName !== 'INPUT') return;
        e.preventDefault();
        if (/** @type {HTMLElement} */ (e.target).getAttribute('name') === 'itemName') addItem();
      });
      const addItem = () => {
        read(box);
        const nameInput = /** @type {HTMLInputElement} */ (host.querySelector('[name=itemName]'));
        const p = productByName(nameInput.value, S.products);
        if (!p) return void toast('Pick an item from the list', true);
        const qty = num(/** @type {HTMLInputElement} */ (host.querySelector('[name=itemQty]')).value) || 1;
        const same = draft.items.find((it) => it.pid === p.id);
        if (same) same.qty = num(same.qty) + qty;
        else draft.items.push({ pid: p.id, qty });
        redraw();
        /** @type {HTMLInputElement} */ (host.querySelector('[name=itemName]')).focus();
      };
      host.addEventListener('click', (e) => {
        const t = /** @type {HTMLElement} */ (e.target);
        if (t.closest('[data-add-item]')) addItem();
        const rm = t.closest('[data-remove]');
        if (rm) {
          read(box);
          draft.items.splice(Number(rm.getAttribute('data-remove')), 1);
          redraw();
        }
      });
      box.querySelector('.modal-foot').addEventListener('click', async (e) => {
        const act = /** @type {HTMLElement} */ (e.target).closest('[data-act]')?.getAttribute('data-act');
        if (act === 'cancel') close();
        if (act === 'delete') {
          if (await confirmBox('Delete offer?', `${offer.name} will be removed. Bills already made keep it.`, 'Delete', true)) {
            try {
              await S.store.remove('offers', offer.id);
              toast('Offer deleted');
              close();
            } catch (err) {
              toast(err.message, true);
            }
          }
        }
        if (act === 'save') {
          read(box);
          const { offer: fields, error } = checkOffer(draft, { offers: S.offers, id: offer?.id });
          if (error) return void toast(error, true);
          try {
            // An edit leaves `used` to the store: uses counted meanwhile by other counters stay.
            if (isNew) await S.store.put('offers', newId('offers'), { ...fields, used: 0 });
            else await S.store.patch('offers', offer.id, fields);
            toast('Offer saved');
            close();
          } catch (err) {
            toast(err.message, true);
          }
        }
      });
    },
  });
}
