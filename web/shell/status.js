// Small pure rules of the shell: the sync line, the greeting, the dates and
// times shown on the login panel, and printer names.

/** Text of the sync line at the foot of the navigation. */
export function syncText({ mode, syncErr, synced }) {
  if (mode === 'local') return 'Preview — saved in this browser only';
  if (syncErr) return syncErr;
  if (synced) return mode === 'server' ? 'Saved on main computer' : 'Saved & synced';
  return 'Connecting…';
}

export const NOT_REACHED = "Saved data can't be reached yet — check your connection.";

/** The watch error text for an error without an HTTP status, else null (ignored). */
export function watchErrorText(err) {
  if (err && err.status !== undefined) return null;
  return `Live updates stopped (${err?.code || 'error'}). Reload the page to reconnect.`;
}

/** "Good morning" before 12:00, "Good afternoon" before 17:00, else "Good evening". */
export function greeting(hour) {
  if (hour < 12) return 'Good morning';
  if (hour < 17) return 'Good afternoon';
  return 'Good evening';
}

export const WEEKDAYS = Object.freeze(['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']);
export const MONTHS = Object.freeze(['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
  'September', 'October', 'November', 'December']);

/** "Monday, 5 May 2025" (local date, Indian English order). */
export function longDate(ms) {
  const d = new Date(ms);
  return `${WEEKDAYS[d.getDay()]}, ${d.getDate()} ${MONTHS[d.getMonth()]} ${d.getFullYear()}`;
}

/** "10:05 am" (local time, 12-hour clock as Indian English writes it). */
export function clockTime(ms) {
  const d = new Date(ms);
  const h = d.getHours();
  const m = String(d.getMinutes()).padStart(2, '0');
  return `${h % 12 || 12}:${m} ${h < 12 ? 'am' : 'pm'}`;
}

const RECEIPT_WORDS = ['pos', 'thermal', 'receipt', 'tm-t', 'tmt', 'rp3', 'rp 3', 'xp-', '80mm', '80 mm', '58mm', '58 mm', 'tvs'];

/** Whether a printer's name looks like a receipt printer. */
export function looksLikeReceiptPrinter(name) {
  const n = String(name ?? '').toLowerCase();
  return RECEIPT_WORDS.some((w) => n.includes(w));
}

/** Printer names in `list` not among `known`, in list order, without repeats. */
export function newPrinters(list, known) {
  const seen = new Set(Array.isArray(known) ? known : []);
  const out = [];
  for (const name of Array.isArray(list) ? list : []) {
    if (typeof name !== 'string' || !name || seen.has(name)) continue;
    seen.add(name);
    out.push(name);
  }
  return out;
}

/** A PIN as the client accepts it: 4 to 8 digits and nothing else. */
export function pinOk(pin) {
  return /^[0-9]{4,8}$/.test(String(pin ?? ''));
}
