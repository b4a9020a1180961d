// Code 128 encoder: code sets B and C, the shortest usual switching.

// Bar and space widths of the 107 symbols (values 0-105 and the stop), six
// elements each (seven for the stop), bar first.
const PATTERNS = (
  '212222 222122 222221 121223 121322 131222 122213 122312 132212 221213 ' +
  '221312 231212 112232 122132 122231 113222 123122 123221 223211 221132 ' +
  '221231 213212 223112 312131 311222 321122 321221 312212 322112 322211 ' +
  '212123 212321 232121 111323 131123 131321 112313 132113 132311 211313 ' +
  '231113 231311 112133 112331 132131 113123 113321 133121 313121 211331 ' +
  '231131 213113 213311 213131 311123 311321 331121 312113 312311 332111 ' +
  '314111 221411 431111 111224 111422 121124 121421 141122 141221 112214 ' +
  '112412 122114 122411 142112 142211 241211 221114 413111 241112 134111 ' +
  '111242 121142 121241 114212 124112 124211 411212 421112 421211 212141 ' +
  '214121 412121 111143 111341 131141 114113 114311 411113 411311 113141 ' +
  '114131 311141 411131 211412 211214 211232 2331112'
).split(' ');

const START_B = 104;
const START_C = 105;
const TO_B = 100;
const TO_C = 99;
const STOP = 106;

export const CODE128_BAD = 'Code 128 supports letters, digits and symbols only';

const isDigit = (c) => c >= '0' && c <= '9';

/** Length of the run of digits starting at i. */
function digitRun(text, i) {
  let j = i;
  while (j < text.length && isDigit(text[j])) j++;
  return j - i;
}

/** True when every character of the text may be written in Code 128 (32-126) and it is not empty. */
export function code128Fits(text) {
  return typeof text === 'string' && /^[\x20-\x7e]+$/.test(text);
}

/**
 * The symbol values of a text: start, data, check; without the stop.
 * @param {string} text
 * @returns {number[]}
 */
export function code128Values(text) {
  if (!code128Fits(text)) throw new Error(CODE128_BAD);
  const values = [];
  let set = digitRun(text, 0) >= 4 ? 'C' : 'B';
  values.push(set === 'C' ? START_C : START_B);
  let i = 0;
  while (i < text.length) {
    if (set === 'C') {
      if (digitRun(text, i) >= 2) {
        values.push(Number(text.slice(i, i + 2)));
        i += 2;
        continue;
      }
      values.push(TO_B);
      set = 'B';
    }
    const run = digitRun(text, i);
    if (run >= 6 || (run >= 4 && i + run === text.length)) {
      // An odd run writes its first digit in B so the rest pairs up.
      if (run % 2) values.push(text.charCodeAt(i++) - 32);
      values.push(TO_C);
      set = 'C';
      continue;
    }
    values.push(text.charCodeAt(i++) - 32);
  }
  const check = values.reduce((sum, v, pos) => sum + v * Math.max(pos, 1), 0) % 103;
  values.push(check);
  return values;
}

/**
 * Module widths (bar, space, bar, …) of a Code 128 symbol: start, data,
 * check and stop.
 * @param {string} text printable ASCII (32-126), not empty
 * @returns {number[]}
 * @throws {Error} "Code 128 supports letters, digits and symbols only"
 */
export function code128(text) {
  const values = code128Values(text);
  values.push(STOP);
  return values.flatMap((v) => [...PATTERNS[v]].map(Number));
}
