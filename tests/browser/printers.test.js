// The printers card of the Settings screen in chromium against the real
// program, which finds its printers through lpstat and lp stand-ins on a
// test-only PATH and prints receipts to a receipt printer stand-in on
// 127.0.0.1. The network search is answered by a route stub in the page:
// the program's own search would look beyond this computer.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, chmodSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, setupOwner, launch, watchErrors, sleep } from './helpers.js';
import { receiptPrinter, decodeEscpos } from './receipt-printer.js';

const QUEUES = ['Counter_Receipt', 'Office_A4', 'Label_TSC', 'Save_as_PDF'];

/** lpstat answers for four queues; lp keeps its arguments and its standard input per call. */
function writeStandIns(dir) {
  const script = (name, body) => {
    writeFileSync(join(dir, name), `#!/bin/sh\n${body}`);
    chmodSync(join(dir, name), 0o755);
  };
  script('lpstat', `case "$1" in
  -e) printf '${QUEUES.join('\\n')}\\n' ;;
  -d) echo 'system default destination: Office_A4' ;;
  -v) printf 'device for Counter_Receipt: usb://Generic/POS-80\\ndevice for Office_A4: ipp://192.168.1.20/ipp/print\\ndevice for Label_TSC: usb://TSC/TE244\\ndevice for Save_as_PDF: cups-pdf:/\\n' ;;
  -p) printf 'printer Counter_Receipt is idle.  enabled since today\\nprinter Office_A4 is idle.  enabled since today\\nprinter Label_TSC disabled since today -\\nprinter Save_as_PDF is idle.  enabled since today\\n' ;;
esac
`);
  script('lp', `out=${dir}/lp-call-$(date +%s%N)
for a in "$@"; do printf '%s\\n' "$a"; done > $out.args
case " $* " in *' raw '*) cat > $out.stdin;; esac
`);
}

/** The lp calls so far, oldest first: their arguments and, for raw jobs, what came on standard input. */
function lpCalls(dir) {
  return readdirSync(dir).filter((f) => f.endsWith('.args')).sort().map((f) => {
    const stem = join(dir, f.slice(0, -'.args'.length));
    let stdin = '';
    try {
      stdin = readFileSync(stem + '.stdin', 'latin1');
    } catch {
      /* not a raw job */
    }
    return { args: readFileSync(join(dir, f), 'utf8').trim().split('\n'), stdin };
  });
}

async function waitFor(fn, what, ms = 20_000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

describe('Printers card', () => {
  let stubs;
  let server;
  let owner;
  let browser;
  let printer;

  /** A page of the owner on the Settings screen; `known` printers are not offered by the printer watch. */
  async function openSettings({ known = [...QUEUES], printers = {} } = {}) {
    const context = await browser.newContext();
    await context.addInitScript(([token, choices]) => {
      localStorage.setItem('xj.token', JSON.stringify(token));
      if (!localStorage.getItem('xj.printers')) localStorage.setItem('xj.printers', JSON.stringify(choices));
    }, [owner.token, { known, ...printers }]);
    const page = await context.newPage();
    const errors = watchErrors(page);
    await page.goto(server.base + '/#settings');
    await page.getByRole('heading', { name: 'Printers', exact: true }).waitFor();
    return { page, errors, context };
  }

  const choices = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('xj.printers') ?? '{}'));
  const toast = (page, text) => page.locator('.toast', { hasText: text }).first();
  const options = (page, name) => page.locator(`[data-choices] select[name="${name}"] option`).evaluateAll((os) => os.map((o) => o.value));
  const row = (page, name) => page.locator(`table.printers tr[data-name="${name}"]`);

  before(async () => {
    stubs = mkdtempSync(join(tmpdir(), 'vantorel-lp-'));
    writeStandIns(stubs);
    server = await startServer({ env: { PATH: `${stubs}:${process.env.PATH}` } });
    owner = await setupOwner(server);
    printer = await receiptPrinter();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.dispose();
    printer?.close();
    rmSync(stubs, { recursive: true, force: true });
  });

  it('finds the printers with their kind, status and default, and offers each only for what it can print', async () => {
    const { page, errors, context } = await openSettings({ known: [], printers: { known: ['Old_Queue'] } });
    await page.getByRole('button', { name: 'Find printers', exact: true }).click();
    await row(page, 'Office_A4').waitFor();
    const cells = async (name) => (await row(page, name).innerText()).replace(/\s+/g, ' ');
    for (const [name, ...want] of [
      ['Office_A4', 'Windows default', 'Network', 'A4 / normal', '● Ready'],
      ['Counter_Receipt', 'Local', 'Thermal receipt', '● Ready'],
      ['Label_TSC', 'Label', '● Offline'],
      ['Save_as_PDF', 'Saves a file'],
    ]) {
      const text = await cells(name);
      for (const w of want) assert.ok(text.includes(w), `${name}: ${w} in ${text}`);
    }
    assert.ok(!(await cells('Counter_Receipt')).includes('Windows default'));
    // The names are remembered, next to those seen before.
    assert.deepEqual((await choices(page)).known.sort(), ['Old_Queue', ...QUEUES].sort());
    assert.deepEqual(await options(page, 'receipt'), ['', 'Counter_Receipt', 'Office_A4', 'Label_TSC', 'Old_Queue']);
    assert.deepEqual(await options(page, 'a4'), ['', 'Office_A4', 'Save_as_PDF', 'Old_Queue']);

    await page.selectOption('[data-choices] select[name="receipt"]', 'Counter_Receipt');
    await page.selectOption('[data-choices] select[name="a4"]', 'Office_A4');
    await row(page, 'Counter_Receipt').getByText('Counter bills').waitFor();
    await page.screenshot({ path: join(tmpdir(), 'vantorel-printers-card.png'), fullPage: true });
    assert.ok((await cells('Office_A4')).includes('A4 invoices'));
    assert.equal((await choices(page)).receipt, 'Counter_Receipt');
    // Chosen printers survive a reload; the search does not need repeating.
    await page.reload();
    await page.getByRole('heading', { name: 'Printers', exact: true }).waitFor();
    assert.equal(await page.inputValue('[data-choices] select[name="receipt"]'), 'Counter_Receipt');
    assert.equal(await page.inputValue('[data-choices] select[name="a4"]'), 'Office_A4');
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('prints a test receipt to a network receipt printer as ESC/POS, at the width chosen here', async () => {
    const { page, errors, context } = await openSettings({ known: [...QUEUES, printer.name] });
    await page.selectOption('[data-choices] select[name="receipt"]', printer.name);
    for (const [width, dots] of [['58', 384], ['80', 576]]) {
      await page.selectOption('[data-choices] select[name="width"]', width);
      // The owner's width reaches the main computer, which prints by it.
      await waitFor(async () => (await server.api('state', undefined, owner.token)).config?.billWidth === Number(width), 'billWidth');
      const before = printer.jobs.length;
      await page.getByRole('button', { name: 'Test receipt' }).click();
      await toast(page, `Test sent to ${printer.name}`).waitFor({ timeout: 30_000 });
      const receipt = decodeEscpos(await printer.job(before));
      assert.deepEqual(receipt.commands, ['init', 'raster', 'feed', 'cut']);
      assert.equal(receipt.width, dots, `${width} mm`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('opens the drawer only through a chosen receipt printer', async () => {
    const { page, errors, context } = await openSettings({ known: [...QUEUES, printer.name] });
    const drawer = page.locator('[data-choices] [name="drawer"]');
    await page.selectOption('[data-choices] select[name="receipt"]', '');
    await drawer.click();
    await toast(page, 'Choose the receipt printer for the drawer').waitFor();
    assert.equal(await drawer.isChecked(), false);
    assert.equal((await choices(page)).drawer ?? false, false);
    await page.getByRole('button', { name: 'Test drawer' }).click();
    await page.locator('.toast', { hasText: 'Choose the receipt printer for the drawer' }).nth(1).waitFor();

    await page.selectOption('[data-choices] select[name="receipt"]', printer.name);
    await drawer.check();
    assert.equal((await choices(page)).drawer, true);
    const before = printer.jobs.length;
    await page.getByRole('button', { name: 'Test drawer' }).click();
    await toast(page, 'Drawer signal sent').waitFor();
    assert.deepEqual([...(await printer.job(before))], [0x1b, 0x70, 0x00, 0x19, 0xfa]);
    // Taking the receipt printer away switches the drawer off with it.
    await page.selectOption('[data-choices] select[name="receipt"]', '');
    assert.equal(await drawer.isChecked(), false);
    assert.equal((await choices(page)).drawer, false);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('lists network printers found by the search and refuses one for A4', async () => {
    const { page, errors, context } = await openSettings({ printers: { a4: 'Office_A4' } });
    let scans = 0;
    await page.route('**/api/printers-scan', (route) => {
      scans++;
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ found: ['192.168.1.50'] }) });
    });
    await page.getByRole('button', { name: 'Find network printers' }).click();
    const net = row(page, 'ip:192.168.1.50');
    await net.waitFor();
    assert.equal(scans, 1);
    const text = (await net.innerText()).replace(/\s+/g, ' ');
    for (const w of ['Network printer', 'Answers on port 9100 · receipt printers print directly', 'Network']) assert.ok(text.includes(w), w);
    assert.ok((await options(page, 'receipt')).includes('ip:192.168.1.50'));
    assert.ok((await choices(page)).known.includes('ip:192.168.1.50'));

    await page.selectOption('[data-choices] select[name="a4"]', 'ip:192.168.1.50');
    await toast(page, 'For A4, add the network printer in Windows first, then choose it by name').waitFor();
    assert.equal(await page.inputValue('[data-choices] select[name="a4"]'), 'Office_A4');
    assert.equal((await choices(page)).a4, 'Office_A4');

    // A search that finds nothing says so.
    await page.unroute('**/api/printers-scan');
    await page.route('**/api/printers-scan', (route) => route.fulfill({ contentType: 'application/json', body: '{"found":[]}' }));
    await page.getByRole('button', { name: 'Find network printers' }).click();
    await toast(page, 'No network printer answered on port 9100').waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('test prints go to each printer in its own form: A4 pages through lp, label text raw', async () => {
    const { page, errors, context } = await openSettings();
    await page.getByRole('button', { name: 'Find printers', exact: true }).click();
    for (const [lang, marks] of [['tspl', ['SIZE 50 mm,25 mm\r\n', 'GAP 2 mm', 'CLS', 'TEXT 30,60,"3"', '"Vantorel test"', 'PRINT 1']],
      ['zpl', ['^XA', '^FO40,40^A0N,40,40^FDVantorel test^FS', '^XZ']]]) {
      await page.selectOption('[data-choices] select[name="labelLang"]', lang);
      const n = lpCalls(stubs).length;
      await row(page, 'Label_TSC').getByRole('button', { name: 'Test print' }).click();
      // The toast of the first round may still be up: the call itself is what counts.
      const call = await waitFor(() => (lpCalls(stubs)[n]?.stdin ? lpCalls(stubs)[n] : null), `${lang} job`);
      assert.deepEqual(call.args, ['-d', 'Label_TSC', '-o', 'raw']);
      for (const m of marks) assert.ok(call.stdin.includes(m), `${lang}: ${m} in ${JSON.stringify(call.stdin)}`);
    }
    const n = lpCalls(stubs).length;
    await row(page, 'Office_A4').getByRole('button', { name: 'Test print' }).click();
    await toast(page, 'Test sent to Office_A4').waitFor({ timeout: 60_000 });
    const call = lpCalls(stubs)[n];
    assert.deepEqual(call.args.slice(0, 8), ['-d', 'Office_A4', '-n', '1', '-o', 'media=A4', '-o', 'fit-to-page']);
    assert.match(call.args[8], /page001\.png$/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('offers a newly plugged-in printer once, and "Use it" makes it this computer\'s receipt printer', async () => {
    const { page, errors, context } = await openSettings({ known: [] });
    await page.locator('.toast', { hasText: 'New printer found: Counter_Receipt. Use it for counter bills?' }).waitFor({ timeout: 15_000 });
    await page.locator('.toast').getByRole('button', { name: 'Use it' }).click();
    const c = await choices(page);
    assert.equal(c.receipt, 'Counter_Receipt');
    assert.deepEqual(c.known, QUEUES);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('on a counter the card names the main computer\'s printers', async () => {
    const context = await browser.newContext();
    await context.addInitScript((token) => localStorage.setItem('xj.token', JSON.stringify(token)), owner.token);
    const page = await context.newPage();
    // The program sees every test browser on its own computer; the counter's state is stubbed.
    await page.route('**/api/state', async (route) => {
      const res = await route.fetch();
      await route.fulfill({ response: res, json: { ...(await res.json()), local: false } });
    });
    await page.goto(server.base + '/#settings');
    await page.getByRole('heading', { name: 'Printers on the main computer' }).waitFor();
    assert.ok(await page.getByText('Switch off "Print straight to these printers" to print here through the print window.', { exact: false }).isVisible());
    await context.close();
  });

  it('is offered to every role: the printers are this computer\'s own choice', async () => {
    for (const [role, offered] of [['manager', true], ['cashier', true]]) {
      await server.api('put', { c: 'users', i: role, d: { name: role, role } }, owner.token);
      await server.api('pin', { userId: role, pin: '2468' }, owner.token);
      const { token } = await server.api('login', { id: role, pin: '2468' });
      const context = await browser.newContext();
      await context.addInitScript((t) => localStorage.setItem('xj.token', JSON.stringify(t)), token);
      const page = await context.newPage();
      await page.goto(server.base + '/#settings');
      await page.locator('[data-navlist] [data-screen="home"]').waitFor();
      assert.equal(await page.locator('[data-navlist] [data-screen="settings"]').count(), offered ? 1 : 0, role);
      assert.equal(await page.getByRole('heading', { name: 'Printers', exact: true }).count(), offered ? 1 : 0, role);
      await context.close();
    }
  });
});
