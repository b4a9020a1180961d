// Money and number formats: rounding to paise, reading typed numbers,
// rupee and quantity texts, and the amount in words printed on bills.
// Pure functions; safe to import in the page and under `node --test`.

/**
 * Rounds the decimal value a number stands for (its shortest round-trip
 * form, the one `String(n)` prints) to `places` decimals, halves toward
 * +infinity. So 2.135 rounds to 2.14 although the double nearest 2.135 is a
 * hair below it, and -2.135 rounds to -2.13. Exact while the scaled value
 * stays below 2^53 (every amount up to Rs 10^13 at two places).
 * Non-numbers are read with `num`; anything not finite gives 0.
 * @param {unknown} n
 * @param {number} places 0 to 5
 * @returns {number}
 */
export function roundDec(n, places) {
  const v = typeof n === 'number' ? n : num(n);
  if (!Number.isFinite(v)) return 0;
  if (Number.isInteger(v)) return v + 0; // + 0 turns -0 into 0
  if (places === 2 && Math.abs(v) < 1e11) {
    // Fast path for values that already are two-decimal amounts, give or take
    // binary noise (0.1 + 0.2): their decimal form rounds to the same paise.
    const x = v * 100;
    const p = Math.round(x);
    if (Math.abs(x - p) < 1e-6) return p / 100 + 0;
  }
  const text = String(v);
  // The exponent form appears only below 1e-6 (rounds to 0 at six places or
  // fewer) and from 1e21 (an integer, handled above).
  if (text.includes('e')) return 0;
  const neg = text[0] === '-';
  const [whole, frac] = (neg ? text.slice(1) : text).split('.');
  if (frac.length <= places) return v;
  const rest = frac.slice(places);
  const up = neg
    ? rest[0] > '5' || (rest[0] === '5' && /[1-9]/.test(rest.slice(1)))
    : rest[0] >= '5';
  const units = Number(whole + frac.slice(0, places)) + (up ? 1 : 0);
  if (units === 0) return 0;
  const scale = 10 ** places;
  return (neg ? -units : units) / scale;
}

/**
 * Money rounding used everywhere a document is built: two decimals, halves
 * up (toward +infinity) on the decimal value: r2(2.135) = 2.14,
 * r2(1.005) = 1.01, r2(-2.135) = -2.13.
 * @param {unknown} n
 * @returns {number}
 */
export function r2(n) {
  return roundDec(n, 2);
}

/** Whole rupees, halves up (toward +infinity). */
export function r0(n) {
  return roundDec(n, 0);
}

const LEADING_NUMBER = /^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)/;

/**
 * The number a typed value stands for. Numbers pass through; text has every
 * comma removed and gives the number it starts with (leading spaces skipped,
 * so "12 kg" is 12 and "1,23,456.78" is 123456.78). Anything else, text
 * without a leading number ("abc", "₹ 50"), and non-finite values give 0.
 * Never NaN, never Infinity, never throws.
 * @param {unknown} v
 * @returns {number}
 */
export function num(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v + 0 : 0;
  if (typeof v === 'bigint') return num(Number(v));
  if (typeof v !== 'string') return 0;
  const m = LEADING_NUMBER.exec(v.replace(/,/g, ''));
  if (!m) return 0;
  const n = Number(m[1]);
  return Number.isFinite(n) ? n + 0 : 0;
}

/** n limited to lo..hi (lo wins when the range is empty). */
export function clamp(n, lo, hi) {
  return Math.max(lo, Math.min(hi, n));
}

const inrTwo = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const inrWhole = new Intl.NumberFormat('en-IN', { maximumFractionDigits: 0 });

/**
 * Indian digit grouping with exactly two decimals: inr.format(1234567.5) is
 * "12,34,567.50". The value is rounded with `r2` first, so the text always
 * shows the stored amount; bad input prints as 0.00.
 */
export const inr = Object.freeze({
  /** @param {unknown} n */
  format(n) {
    return inrTwo.format(r2(n));
  },
});

/** "₹" and the amount with two decimals and Indian grouping; missing is ₹0.00. */
export function money(n) {
  return '₹' + inr.format(n);
}

/** "₹" and the amount rounded to a whole rupee (halves up), Indian grouping. */
export function money0(n) {
  return '₹' + inrWhole.format(r0(n));
}

/** Quantity or percent text: r2(n) in its shortest decimal form (3, 2.5, 0.25). */
export function qfmt(n) {
  return String(r2(n));
}

const ONES = ['', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine', 'Ten',
  'Eleven', 'Twelve', 'Thirteen', 'Fourteen', 'Fifteen', 'Sixteen', 'Seventeen', 'Eighteen', 'Nineteen'];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

function twoDigitWords(n) {
  if (n < 20) return ONES[n];
  const ones = n % 10;
  return TENS[Math.floor(n / 10)] + (ones ? ' ' + ONES[ones] : '');
}

function threeDigitWords(n) {
  const parts = [];
  if (n >= 100) parts.push(ONES[Math.floor(n / 100)] + ' Hundred');
  if (n % 100) parts.push(twoDigitWords(n % 100));
  return parts.join(' ');
}

/** Indian-system words of a whole number (crores, lakhs, thousands). */
function wholeWords(n) {
  if (n === 0) return 'Zero';
  const crores = Math.floor(n / 10_000_000);
  const lakhs = Math.floor(n / 100_000) % 100;
  const thousands = Math.floor(n / 1000) % 100;
  const rest = n % 1000;
  const parts = [];
  if (crores) parts.push(wholeWords(crores) + ' Crore');
  if (lakhs) parts.push(twoDigitWords(lakhs) + ' Lakh');
  if (thousands) parts.push(twoDigitWords(thousands) + ' Thousand');
  if (rest) parts.push(threeDigitWords(rest));
  return parts.join(' ');
}

/**
 * The amount in words printed on bills:
 * 125050.75 → "Rupees One Lakh Twenty Five Thousand Fifty and Seventy Five Paise Only".
 * Negative amounts start with "Minus " (unless they round to zero).
 * @param {unknown} amount
 * @returns {string}
 */
export function amountInWords(amount) {
  const v = num(amount);
  const paiseTotal = Math.round(r2(Math.abs(v)) * 100);
  const rupees = Math.floor(paiseTotal / 100);
  const paise = paiseTotal % 100;
  let words = 'Rupees ' + wholeWords(rupees);
  if (paise) words += ' and ' + twoDigitWords(paise) + ' Paise';
  words += ' Only';
  return v < 0 && paiseTotal > 0 ? 'Minus ' + words : words;
}
