// UPI payment links (the deep-link format payment apps read from a QR).
import { r2 } from '../money.js';

/**
 * `upi://pay?pa=<id>&pn=<name>[&am=<amount>]&cu=INR[&tn=<note>]`, every
 * value percent-encoded. The amount is written with two decimals and left
 * out when missing or not above 0; the note only when given.
 * @param {{pa: string, pn: string, am?: number, tn?: string}} p
 * @returns {string}
 */
export function upiLink({ pa, pn, am, tn }) {
  const e = (v) => encodeURIComponent(String(v ?? ''));
  let link = `upi://pay?pa=${e(pa)}&pn=${e(pn)}`;
  if (Number(am) > 0) link += `&am=${r2(am).toFixed(2)}`;
  link += '&cu=INR';
  if (tn != null && String(tn) !== '') link += `&tn=${e(tn)}`;
  return link;
}
