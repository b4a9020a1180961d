// The printers card of the Settings screen: finds the main computer's
// printers, keeps this computer's choices (`xj.printers`) and prints tests.

import { html } from '../lib/html.js';
import { settingsSampleBill } from '../lib/layouts/sample-bill.js';
import { S, SESSION, APP, role } from '../shell/state.js';
import { setHtml, toast } from '../shell/ui.js';
import {
  printerChoices, savePrinterChoices, rememberPrinters, offeredFor, usesOf, kindLabel, statusLabel, a4Refusal,
  networkName, receiptPaper, labelTestCommands, DRAWER_PULSE, DRAWER_NEEDS_RECEIPT,
} from '../print/printers.js';
import { printInvoice, sendToPrinter, sendRaw } from '../print/print.js';

/** @typedef {import('../print/printers.js').CardPrinter} CardPrinter */

const SCAN_PORT_TEXT = 'Answers on port 9100 · receipt printers print directly';

/** What the searches found while this page is open; kept when the screen is drawn again. */
const found = {
  /** @type {CardPrinter[]} */ queues: [],
  /** @type {CardPrinter[]} */ network: [],
  searched: false,
};

const allFound = () => [...found.queues, ...found.network];

function printerRow(p, choices) {
  return html`<tr data-name="${p.name}">
    <td><b translate="no">${p.name}</b>
      ${p.isDefault ? html` <span class="tag">Windows default</span>` : ''}
      <span class="tag">${p.network ? 'Network' : 'Local'}</span></td>
    <td>${p.kind === 'network' ? 'Network printer' : kindLabel(p.kind)}</td>
    <td class="hide-narrow">${p.kind === 'network' ? SCAN_PORT_TEXT : html`<span translate="no">${p.port}</span>`}</td>
    <td>${p.kind === 'network' ? statusLabel('ready') : statusLabel(p.status)}</td>
    <td>${usesOf(p.name, choices).map((u) => html`<span class="tag on">${u}</span> `)}</td>
    <td class="row-actions"><button type="button" class="btn small" data-act="test">Test print</button></td>
  </tr>`;
}

function foundHtml(choices) {
  const list = allFound();
  if (!list.length) {
    return found.searched
      ? html`<p class="muted">No printers found. Switch the printer on and install it on the main computer, then search again.</p>`
      : html`<p class="muted">Press "Find printers" to see the printers of the main computer.</p>`;
  }
  return html`<table class="table printers"><thead><tr><th>Printer</th><th>Kind</th><th class="hide-narrow">Port</th>
    <th>Status</th><th>Used here for</th><th></th></tr></thead>
    <tbody>${list.map((p) => printerRow(p, choices))}</tbody></table>`;
}

function choiceSelect(use, choices, none) {
  return html`<select name="${use}"><option value="">${none}</option>
    ${offeredFor(use, allFound(), choices).map((n) => html`<option value="${n}" translate="no" ${choices[use] === n ? 'selected' : ''}>${n}</option>`)}</select>`;
}

const check = (name, on, label) =>
  html`<label class="field check"><input type="checkbox" name="${name}" ${on ? 'checked' : ''}> <span>${label}</span></label>`;

function cardHtml(choices) {
  // The state says whether this page was opened on the main computer itself.
  const here = SESSION.state?.local !== false;
  const sel = (v) => (v ? 'selected' : '');
  return html`<h2>${here ? 'Printers' : 'Printers on the main computer'}</h2>
    ${here ? '' : html`<p class="muted">Bills from this counter print on the main computer's printers. Switch off "Print straight to these printers" to print here through the print window.</p>`}
    <div class="row-actions start">
      <button type="button" class="btn" data-act="find">Find printers</button>
      <button type="button" class="btn" data-act="scan">Find network printers</button>
    </div>
    <div data-found>${foundHtml(choices)}</div>
    <form class="printer-choices" data-choices novalidate>
      <label class="field"><span>Counter bills</span>${choiceSelect('receipt', choices, 'None — use the print window')}</label>
      <label class="field"><span>Paper width</span><select name="width">
        <option value="80" ${sel(choices.width === 80)}>80 mm (3 inch)</option>
        <option value="58" ${sel(choices.width === 58)}>58 mm (2 inch)</option></select></label>
      <label class="field"><span>A4 invoices</span>${choiceSelect('a4', choices, 'None — use the print window')}</label>
      <label class="field"><span>Copies of A4 invoice</span><select name="copies">
        ${[1, 2, 3].map((n) => html`<option value="${n}" ${sel(choices.copies === n)}>${n}</option>`)}</select></label>
      <label class="field"><span>Barcode labels</span>${choiceSelect('label', choices, 'None — use the print window')}</label>
      <label class="field"><span>Label printer language</span><select name="labelLang">
        <option value="tspl" ${sel(choices.labelLang === 'tspl')}>TSPL (TSC, TVS, Xprinter, most)</option>
        <option value="zpl" ${sel(choices.labelLang === 'zpl')}>ZPL (Zebra)</option></select></label>
      ${check('direct', choices.direct, 'Print straight to these printers (no print window)')}
      ${check('cut', choices.cut, 'Cut the paper after each bill')}
      ${check('drawer', choices.drawer && !!choices.receipt, 'Open the cash drawer on cash bills')}
    </form>
    <div class="row-actions start">
      <button type="button" class="btn" data-act="test-a4">Print a test A4 invoice</button>
      <button type="button" class="btn" data-act="test-receipt">Test receipt</button>
      <button type="button" class="btn" data-act="test-drawer">Test drawer</button>
    </div>
    <p class="muted">These are remembered on this computer only.</p>`;
}

/** Runs a test print and says how it went. */
async function tell(printer, send) {
  try {
    await send();
    toast(`Test sent to ${printer}`);
  } catch (e) {
    toast(e?.message ?? String(e), true);
  }
}

/** "Test print" on one found printer: a sample bill, or the label text for a label printer. */
function testOne(p) {
  const sample = settingsSampleBill(S.settings);
  if (p.kind === 'label') return tell(p.name, () => sendRaw(p.name, labelTestCommands(printerChoices().labelLang)));
  if (p.kind === 'thermal' || p.kind === 'network') return tell(p.name, () => sendToPrinter(sample, receiptPaper(), p.name));
  return tell(p.name, () => sendToPrinter(sample, 'a4', p.name));
}

/** The test bill on the paper's chosen printer, or through the print window when direct printing is off or none is chosen. */
function testPaper(paper) {
  const choices = printerChoices();
  const printer = paper === 'a4' ? choices.a4 : choices.receipt;
  const sample = settingsSampleBill(S.settings);
  if (choices.direct && printer) return tell(printer, () => sendToPrinter(sample, paper, printer));
  return printInvoice(sample, paper);
}

async function testDrawer() {
  const { receipt } = printerChoices();
  if (!receipt) return void toast(DRAWER_NEEDS_RECEIPT, true);
  try {
    await sendRaw(receipt, DRAWER_PULSE);
    toast('Drawer signal sent');
  } catch (e) {
    toast(`Cash drawer: ${e?.message ?? e}`, true);
  }
}

/**
 * The main computer prints receipts by its own width and cut settings; the
 * owner's choice here is written there too, so the two never disagree.
 */
async function tellMainComputer(choices) {
  if (role() !== 'owner') return;
  try {
    await APP.api('config', { billWidth: choices.width, noCut: !choices.cut });
  } catch (e) {
    toast(e?.message ?? String(e), true);
  }
}

/** Reads one changed field of the choices form and keeps it, refusing what cannot work. */
function choose(field, box) {
  const form = /** @type {HTMLFormElement} */ (box.querySelector('[data-choices]'));
  const input = /** @type {HTMLInputElement} */ (form.elements.namedItem(field));
  const choices = printerChoices();
  const value = input.type === 'checkbox' ? input.checked : input.value;
  if (field === 'a4' && a4Refusal(String(value))) {
    toast(a4Refusal(String(value)), true);
    input.value = choices.a4;
    return;
  }
  if (field === 'drawer' && value && !choices.receipt) {
    toast(DRAWER_NEEDS_RECEIPT, true);
    input.checked = false;
    return;
  }
  /** @type {Record<string, unknown>} */
  const patch = { [field]: field === 'width' || field === 'copies' ? Number(value) : value };
  // Without a receipt printer there is no drawer to open.
  if (field === 'receipt' && !value) {
    patch.drawer = false;
    /** @type {HTMLInputElement} */ (form.elements.namedItem('drawer')).checked = false;
  }
  const next = savePrinterChoices(patch);
  if (field === 'width' || field === 'cut') tellMainComputer(next);
  setHtml(/** @type {HTMLElement} */ (box.querySelector('[data-found]')), foundHtml(next));
}

async function findPrinters(box, button) {
  button.disabled = true;
  try {
    const reply = await APP.api('printers-detail');
    found.queues = (Array.isArray(reply?.list) ? reply.list : []).map((p) => ({
      name: String(p.name ?? ''), kind: String(p.kind ?? 'other'), port: String(p.port ?? ''),
      status: String(p.status ?? ''), network: !!p.network, isDefault: !!p.default,
    })).filter((p) => p.name);
    found.searched = true;
    rememberPrinters(found.queues.map((p) => p.name));
    draw(box);
  } catch (e) {
    toast(e?.message ?? String(e), true);
  } finally {
    button.disabled = false;
  }
}

async function findNetworkPrinters(box, button) {
  button.disabled = true;
  const old = button.textContent;
  button.textContent = 'Searching the network…';
  try {
    const reply = await APP.api('printers-scan');
    const addresses = (Array.isArray(reply?.found) ? reply.found : []).map(String).filter(Boolean);
    found.network = addresses.map((a) => ({ name: networkName(a), kind: 'network', port: '', status: '', network: true }));
    found.searched = true;
    if (!addresses.length) toast('No network printer answered on port 9100');
    rememberPrinters(found.network.map((p) => p.name));
    draw(box);
  } catch (e) {
    toast(e?.message ?? String(e), true);
    button.textContent = old;
    button.disabled = false;
  }
}

function draw(box) {
  setHtml(box, cardHtml(printerChoices()));
}

/** @type {import('./settings.js').SettingsCard} */
export const printersCard = {
  id: 'printers',
  show: () => APP.mode === 'server',
  draw(box) {
    draw(box);
    const onClick = (e) => {
      const btn = /** @type {HTMLButtonElement|null} */ (/** @type {HTMLElement} */ (e.target).closest('[data-act]'));
      if (!btn || btn.disabled) return;
      const act = btn.dataset.act;
      if (act === 'find') findPrinters(box, btn);
      else if (act === 'scan') findNetworkPrinters(box, btn);
      else if (act === 'test-a4') testPaper('a4');
      else if (act === 'test-receipt') testPaper(receiptPaper());
      else if (act === 'test-drawer') testDrawer();
      else if (act === 'test') {
        const p = allFound().find((x) => x.name === btn.closest('tr')?.dataset.name);
        if (p) testOne(p);
      }
    };
    const onChange = (e) => {
      const name = /** @type {HTMLElement} */ (e.target).getAttribute('name');
      if (name && e.target.closest('[data-choices]')) choose(name, box);
    };
    box.addEventListener('click', onClick);
    box.addEventListener('change', onChange);
    return () => {
      box.removeEventListener('click', onClick);
      box.removeEventListener('change', onChange);
    };
  },
};
