// Server mode: the printer watch, the version watch and the update offer.

import { looksLikeReceiptPrinter, newPrinters } from './status.js';
import { prefs, KEYS } from './prefs.js';
import { S, SESSION, APP } from './state.js';
import { toast, toastAction, dialogOpen } from './ui.js';

/** @param {{api: (path: string, body?: unknown) => Promise<any>}} o */
export function startWatchers({ api }) {
  // Printers: every 60 s (first after 5 s), not while the page is hidden.
  async function printers() {
    if (document.hidden) return;
    let names;
    try {
      names = (await api('printers'))?.printers;
    } catch {
      return; // no printer route yet, or offline: try again next time
    }
    const saved = prefs.get(KEYS.printers, {}) ?? {};
    const known = Array.isArray(saved.known) ? saved.known : [];
    const fresh = newPrinters(names, known);
    if (!fresh.length) return;
    prefs.set(KEYS.printers, { ...saved, known: [...known, ...fresh] });
    const name = fresh[0];
    const receipt = looksLikeReceiptPrinter(name);
    toastAction(
      receipt ? `New printer found: ${name}. Use it for counter bills?` : `New printer found: ${name}. Use it for A4 invoices?`,
      'Use it',
      () => {
        const cur = prefs.get(KEYS.printers, {}) ?? {};
        prefs.set(KEYS.printers, { ...cur, [receipt ? 'receipt' : 'a4']: name });
        toast('Printer saved');
      },
    );
  }
  setTimeout(() => {
    printers();
    setInterval(printers, 60_000);
  }, 5000);

  // Version: every 30 s; a new version reloads the page when nothing is in hand.
  let first = null;
  async function version() {
    let v;
    try {
      v = (await api('version'))?.version;
    } catch {
      return;
    }
    if (!v) return;
    if (first === null) first = v;
    else if (v !== first && !dialogOpen() && !(S.bill?.lines?.length > 0)) location.reload();
  }
  version();
  setInterval(version, 30_000);

  // Update ready: the owner is told once.
  const upd = SESSION.state?.update;
  if (SESSION.me?.role === 'owner' && upd && upd.state === 'ready' && upd.ver) {
    toastAction(
      `Vantorel ${upd.ver} is ready. It installs by itself tonight — or now (about 1 minute).`,
      'Install now',
      async () => {
        try {
          await api('update-now', {});
          toast('Installing — Vantorel restarts in a moment…');
        } catch (e) {
          toast(e.message, true);
        }
      },
      20_000,
    );
  }
  return { mode: APP.mode };
}
