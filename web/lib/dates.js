// Local dates and the Indian financial year (April to March).
// Every function reads the computer's local time zone.

const pad2 = (n) => String(n).padStart(2, '0');

/**
 * A Date for an instant given as a Date or milliseconds; null when there is
 * no valid instant.
 * @param {unknown} when
 * @returns {Date|null}
 */
function toDate(when) {
  if (when instanceof Date) return Number.isNaN(when.getTime()) ? null : when;
  if (typeof when === 'number' && Number.isFinite(when)) return new Date(when);
  return null;
}

/**
 * Local date as YYYY-MM-DD; "" for a missing or invalid date.
 * @param {Date|number} date
 */
export function ymd(date) {
  const d = toDate(date);
  if (!d) return '';
  return `${String(d.getFullYear()).padStart(4, '0')}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/**
 * Local midnight of a YYYY-MM-DD date, in milliseconds; null when the text
 * is not a real calendar date ("2025-02-30" is not).
 * @param {unknown} text
 * @returns {number|null}
 */
export function parseYmd(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(typeof text === 'string' ? text.trim() : '');
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(2000, 0, 1);
  // setFullYear, unlike the constructor, keeps years below 100 as written.
  date.setFullYear(y, mo - 1, d);
  // new Date() rolls 30 February over into March; a real date survives unchanged.
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) return null;
  return date.getTime();
}

/** Local date as DD-MM-YYYY; "" for a missing or invalid instant. */
export function dmy(ms) {
  const d = toDate(ms);
  return d ? `${pad2(d.getDate())}-${pad2(d.getMonth() + 1)}-${d.getFullYear()}` : '';
}

/** Local time as HH:MM, 24-hour; "" for a missing or invalid instant. */
export function hm(ms) {
  const d = toDate(ms);
  return d ? `${pad2(d.getHours())}:${pad2(d.getMinutes())}` : '';
}

/**
 * @typedef {object} FinancialYear
 * @property {number} start the calendar year in which the financial year's April falls
 * @property {string} label e.g. "25-26"
 * @property {string} key   e.g. "fy2526"; also the bill counter key and id prefix
 */

/**
 * The financial year of an instant: April to December belong to the year
 * starting that April, January to March to the one before.
 * @param {Date|number} [when] defaults to now
 * @returns {FinancialYear|null} null for an invalid instant
 */
export function fyOf(when = Date.now()) {
  const d = toDate(when);
  if (!d) return null;
  const start = d.getMonth() >= 3 ? d.getFullYear() : d.getFullYear() - 1;
  const two = (y) => pad2(((y % 100) + 100) % 100);
  const digits = two(start) + two(start + 1);
  return { start, label: `${two(start)}-${two(start + 1)}`, key: `fy${digits}` };
}
