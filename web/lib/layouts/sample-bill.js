// The sample bill of the Settings screen: what the A4 preview and the
// printers' test prints show, built from the shop's own details.
import { calcBill } from '../gst.js';
import { fyOf } from '../dates.js';
import { printedNo, shopSnapshot, isInterstate } from '../records.js';

// [name, HSN, unit, quantity, rate before GST, GST %]
const LINES = [
  ['Bath Soap 100 g (pack of 4)', '3401', 'pack', 10, 120, 18],
  ['Cow Ghee 1 L', '0405', 'ltr', 4, 540, 12],
  ['Instant Noodles 70 g (box of 48)', '1902', 'box', 2, 460, 18],
  ['Iodised Salt 1 kg', '2501', 'kg', 25, 20, 5],
  ['Glucose Biscuits 800 g', '1905', 'pack', 12, 80, 18],
];

const CUSTOMER = Object.freeze({
  name: 'Sample Wholesale Traders', phone: '9000000148', gstin: '24AAFCS4321K1ZQ', state: '24',
  address: '7, Market Yard, Anand',
});

/**
 * A wholesale credit bill of five grocery lines, number <prefix>/<fy>/0148.
 * @param {object} settings the shop settings
 * @param {number} [now]
 */
export function settingsSampleBill(settings, now = Date.now()) {
  const gstOn = settings.gstOn !== false;
  const interstate = isInterstate(CUSTOMER.state, settings.state, gstOn);
  const lines = LINES.map(([name, hsn, unit, qty, rate, gst], i) => ({ pid: `sample${i + 1}`, name, hsn, unit, factor: 1, qty, rate, disc: 0, gst }));
  const calc = calcBill(lines, { inclusive: false, interstate, roundOff: true, gstOn });
  const fy = fyOf(now);
  return {
    id: `${fy.key}-000148`, no: printedNo('invoice', fy, 148, { prefix: settings.prefix }), seq: 148, fy: fy.label,
    createdAt: now, mode: 'wholesale', status: 'active', docType: 'invoice', paper: 'a4',
    customer: { ...CUSTOMER }, inclusive: false, gstOn, interstate, lines: calc.lines,
    gross: calc.gross, billDisc: calc.billDisc, taxable: calc.taxable, tax: calc.tax, cgst: calc.cgst, sgst: calc.sgst, igst: calc.igst,
    roundOff: calc.roundOff, total: calc.total, payMode: 'Credit', paid: 0, due: calc.total,
    note: '', by: { id: '', name: 'Vantorel' }, offers: [], shop: shopSnapshot(settings),
  };
}
