// EAN-13 encoder and check digit.
import { ean13CheckDigit } from '../records.js';

export const EAN13_BAD = 'EAN-13 needs 12 or 13 digits with a correct check digit';

const L_CODES = ['0001101', '0011001', '0010011', '0111101', '0100011', '0110001', '0101111', '0111011', '0110111', '0001011'];
const R_CODES = L_CODES.map((c) => [...c].map((b) => (b === '1' ? '0' : '1')).join(''));
const G_CODES = R_CODES.map((c) => [...c].reverse().join(''));
// Left-half code per position, chosen by the first digit.
const PARITY = ['LLLLLL', 'LLGLGG', 'LLGGLG', 'LLGGGL', 'LGLLGG', 'LGGLLG', 'LGGGLL', 'LGLGLG', 'LGLGGL', 'LGGLGL'];

/** The check digit of twelve digits (weights 1, 3, 1, 3 …). */
export function eanCheck(d12) {
  return ean13CheckDigit(String(d12));
}

/** True for thirteen digits whose last one is the right check digit. */
export function ean13Valid(code) {
  const c = String(code ?? '');
  return /^\d{13}$/.test(c) && eanCheck(c.slice(0, 12)) === c[12];
}

/** Run lengths of a bit string that starts with a 1 (a bar). */
function runWidths(bits) {
  const widths = [];
  let run = 1;
  for (let i = 1; i <= bits.length; i++) {
    if (i < bits.length && bits[i] === bits[i - 1]) {
      run++;
    } else {
      widths.push(run);
      run = 1;
    }
  }
  return widths;
}

/**
 * The EAN-13 symbol of 12 digits (check digit added) or 13 digits (check
 * digit tested).
 * @param {string} code
 * @returns {{widths: number[], code: string, bits: string}} bits: the 95 modules, 1 = bar
 * @throws {Error} "EAN-13 needs 12 or 13 digits with a correct check digit"
 */
export function ean13(code) {
  let c = String(code ?? '').trim();
  if (/^\d{12}$/.test(c)) c += eanCheck(c);
  if (!ean13Valid(c)) throw new Error(EAN13_BAD);
  const d = [...c].map(Number);
  const parity = PARITY[d[0]];
  let bits = '101';
  for (let i = 1; i <= 6; i++) bits += (parity[i - 1] === 'L' ? L_CODES : G_CODES)[d[i]];
  bits += '01010';
  for (let i = 7; i <= 12; i++) bits += R_CODES[d[i]];
  bits += '101';
  return { widths: runWidths(bits), code: c, bits };
}
