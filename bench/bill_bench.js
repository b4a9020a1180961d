// Adding a line by barcode on the bill screen, in the real browser against
// the real program: a shop of 10,000 products with a bill of 100 lines
// against a shop of 10 products with a bill of 1 line. Each round adds one
// new line by a scan (Enter in the search box) and measures from the key to
// the page laid out again; the line is then removed (not measured). The two
// shops take turns so a busy machine slows both alike. Also times billCalc
// of 100 lines, to see whether the bill's arithmetic matters.
//
// Run by hand after a build:  node bench/bill_bench.js [rounds]

import { startServer, launch, keypad, setupOwner } from '../tests/browser/helpers.js';

const ROUNDS = Number(process.argv[2] ?? 40);
const code = (i) => String(8900000000000 + i);

async function shop(nProducts) {
  const server = await startServer();
  const owner = await setupOwner(server);
  const ops = [];
  for (let i = 0; i < nProducts; i++) {
    ops.push({ op: 'put', c: 'products', i: `p${i}`, d: {
      name: `Item ${String(i).padStart(5, '0')} ${['rice', 'dal', 'oil', 'soap', 'tea'][i % 5]}`, barcode: code(i), sku: `SKU${i}`,
      retail: 10 + (i % 90), gst: [5, 12, 18][i % 3], unit: 'pcs', stock: 1000, trackStock: true, active: true, category: `Cat ${i % 20}`,
    } });
  }
  for (let i = 0; i < ops.length; i += 1000) await server.api('batch', { key: `seed${i}`, ops: ops.slice(i, i + 1000) }, owner.token);
  return { server, owner, nProducts };
}

async function open(browser, s, lines) {
  const page = await (await browser.newContext({ viewport: { width: 1366, height: 850 } })).newPage();
  await page.goto(s.server.base + '/');
  await page.click(`[data-user="${s.owner.id}"]`);
  await keypad(page, '4321');
  await page.waitForSelector('.home');
  await page.evaluate(() => (location.hash = '#bill'));
  await page.waitForSelector('#billSearch');
  await page.waitForFunction((n) => globalThis.vantorel.S.products.length >= Math.min(n, 5000), s.nProducts, { timeout: 120_000 });
  // The bill of `lines` lines, each made by a scan.
  for (let i = 0; i < lines; i++) {
    await page.fill('#billSearch', code(i));
    await page.press('#billSearch', 'Enter');
  }
  await page.waitForFunction((n) => document.querySelectorAll('[data-cart] tr').length === n, lines);
  return page;
}

/**
 * One measured add: the scan's Enter to the page laid out with the new row
 * (for a code beyond the live list, until the store's answer drew it); then
 * the row goes again.
 */
function addOnce(page, c) {
  return page.evaluate(async (c) => {
    const box = /** @type {HTMLInputElement} */ (document.querySelector('#billSearch'));
    const cart = document.querySelector('[data-cart]');
    const rows = cart.children.length;
    box.value = c;
    const t0 = performance.now();
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    if (cart.children.length === rows) {
      await new Promise((resolve) => new MutationObserver((_, mo) => {
        mo.disconnect();
        resolve();
      }).observe(cart, { childList: true }));
    }
    void document.body.offsetHeight;
    const t1 = performance.now();
    if (cart.children.length !== rows + 1) throw new Error('no line added');
    /** @type {HTMLElement} */ (document.querySelector('[data-cart] tr:last-child [data-act=remove]')).click();
    document.querySelectorAll('.toast').forEach((t) => t.remove());
    return t1 - t0;
  }, c);
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const p90 = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length * 0.9)];

const small = await shop(10);
const big = await shop(10_000);
const browser = await launch();
try {
  const pageSmall = await open(browser, small, 1);
  const pageBig = await open(browser, big, 100);
  const tSmall = [];
  const tBig = [];
  const tFar = [];
  for (let r = 0; r < ROUNDS + 5; r++) {
    const a = await addOnce(pageSmall, code(5));
    const b = await addOnce(pageBig, code(200 + (r % 100)));
    // Beyond the 5,000 products the live list holds: looked up in the store.
    const c = await addOnce(pageBig, code(9000 + (r % 100)));
    if (r >= 5) {
      tSmall.push(a);
      tBig.push(b);
      tFar.push(c);
    }
  }
  const calcMs = await pageBig.evaluate(async () => {
    const { billCalc } = await import('/lib/prices.js');
    const { S } = globalThis.vantorel;
    const t0 = performance.now();
    for (let i = 0; i < 50; i++) billCalc(S.bill, { settings: S.settings, products: S.products, offers: [], customer: null });
    return (performance.now() - t0) / 50;
  });
  const f = (v) => v.toFixed(2);
  console.log(`rounds ${ROUNDS}`);
  console.log(`10 products, 1 line:        median ${f(median(tSmall))} ms, p90 ${f(p90(tSmall))} ms`);
  console.log(`10,000 products, 100 lines: median ${f(median(tBig))} ms, p90 ${f(p90(tBig))} ms`);
  console.log(`ratio of medians: ${f(median(tBig) / median(tSmall))} (target at most 1.5)`);
  console.log(`10,000 products, 100 lines, a product beyond the live list (store query): median ${f(median(tFar))} ms, p90 ${f(p90(tFar))} ms`);
  console.log(`billCalc of 100 lines (with a product list of 10,000): ${f(calcMs)} ms`);
} finally {
  await browser.close();
  await small.server.dispose();
  await big.server.dispose();
}
