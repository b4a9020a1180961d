// The customer display (`#display`): a second window facing the customer,
// fed by the bill screen over the `xj-display` channel. It shows the lines,
// the total and, for a UPI bill, the payment QR; after a save it thanks the
// customer with the change, and goes back to the welcome after 8 s.

import { html } from '../lib/html.js';
import { money } from '../lib/money.js';
import { qr, qrSVG } from '../lib/codes/index.js';
import { setHtml } from '../shell/ui.js';

const BACK_MS = 8000;

/** @param {HTMLElement} root */
export function drawDisplay(root) {
  document.documentElement.classList.add('display-mode');
  if (typeof BroadcastChannel !== 'function') {
    setHtml(root, html`<div class="display"><p>This browser cannot show the customer screen.</p></div>`);
    return;
  }
  let shop = '';
  let timer = 0;
  const welcome = () => setHtml(root, html`<div class="display"><h1 translate="no">${shop ? `Welcome to ${shop}` : 'Welcome'}</h1>
    <div class="display-total"><span>TOTAL</span><b>${money(0)}</b></div></div>`);
  welcome();
  new BroadcastChannel('xj-display').onmessage = (ev) => {
    const m = ev.data ?? {};
    shop = String(m.shop ?? shop);
    clearTimeout(timer);
    if (m.type === 'done') {
      setHtml(root, html`<div class="display done"><h1 translate="no">${shop}</h1><p class="thanks">Thank you! 🙏</p>
        ${m.change > 0 ? html`<p class="change">Change: ${money(m.change)}</p>` : ''}</div>`);
      timer = setTimeout(welcome, BACK_MS);
      return;
    }
    if (m.type !== 'cart') return;
    if (!m.lines?.length) return welcome();
    setHtml(root, html`<div class="display"><h1 translate="no">${shop}</h1>
      <table class="display-lines">${m.lines.map((l) => html`<tr><td translate="no">${l.name}</td><td>${l.qty}</td><td class="num">${money(l.total)}</td></tr>`)}</table>
      <div class="display-total"><span>TOTAL</span><b>${money(m.total)}</b></div>
      ${m.upi ? html`<div class="display-upi">${qrSVG(qr(m.upi, 'M'), { quiet: 2 })}<p>Scan to pay by UPI</p></div>`
        : html`<p class="muted">${m.payMode ?? ''}</p>`}</div>`);
  };
}
