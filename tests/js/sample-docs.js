// Documents for page tests, built the way billing builds them (calcBill).
import { calcBill } from '../../web/lib/gst.js';
import { readSettings } from '../../web/lib/settings.js';
import { shopSnapshot } from '../../web/lib/records.js';
import { r2 } from '../../web/lib/money.js';

export const SAMPLE_SETTINGS = readSettings({
  shopName: 'Shree Ganesh Kirana & General Stores',
  address: '12, Station Road\nNear Bus Stand, Anand',
  phone: '98250 12345',
  email: 'ganesh.kirana@example.in',
  gstin: '24ABCDE1234F1Z5',
  state: '24',
  upiId: 'ganeshkirana@okaxis',
  bankDetails: 'State Bank of India · A/c 12345678901 · IFSC SBIN0001234',
});

const NAMES = ['Tata Salt 1 kg', 'Fortune Sunflower Oil 1 L', 'Aashirvaad Atta 5 kg', 'Amul Butter 500 g',
  'Parle-G Biscuits 800 g', 'Surf Excel Matic 2 kg', 'Colgate Strong Teeth 200 g', 'Maggi Noodles 12-pack',
  'Toor Dal 1 kg', 'Basmati Rice 5 kg', 'Red Label Tea 500 g', 'Dettol Soap 4 × 125 g'];
const RATES = [28, 165, 289, 285, 95, 520, 118, 168, 162, 640, 290, 199];
const GSTS = [0, 5, 5, 12, 18, 18, 18, 12, 0, 5, 5, 18];

/**
 * A sale bill of n lines.
 * @param {number} n
 * @param {object} [over] fields to change on the bill (customer, paid, status …) and options:
 *   `names` to replace the item names, `interstate`, `billDisc`
 */
export function sampleBill(n, over = {}) {
  const { names, interstate = false, billDisc = 0, paid, ...rest } = over;
  const lines = Array.from({ length: n }, (_, i) => ({
    pid: `p${i}`, name: names?.[i % names.length] ?? `${NAMES[i % NAMES.length]}${i >= NAMES.length ? ` #${i + 1}` : ''}`,
    hsn: String(1000 + (i % 12) * 7), unit: i % 3 ? 'pcs' : 'kg', factor: 1,
    qty: 1 + (i % 4), rate: RATES[i % RATES.length], disc: i % 5 === 2 ? 5 : 0, gst: GSTS[i % GSTS.length],
    batches: i === 1 ? [{ id: 'b1', b: 'B-2207', exp: '2026-03', q: 2 }] : undefined,
  }));
  const calc = calcBill(lines, { inclusive: true, billDisc, interstate, roundOff: true, gstOn: true });
  const total = calc.total;
  const paidNow = paid ?? total;
  return {
    id: 'fy2526-000007', no: 'INV/25-26/0007', seq: 7, fy: '25-26',
    createdAt: new Date(2025, 8, 5, 14, 32).getTime(), day: '2025-09-05',
    mode: 'retail', status: 'active', docType: 'invoice', customerId: 'c1',
    customer: { name: 'Ramesh Patel', phone: '9000000001', gstin: '', state: interstate ? '27' : '24', address: '4, Gandhi Nagar, Anand' },
    inclusive: true, gstOn: true, interstate, lines: calc.lines,
    gross: calc.gross, billDisc: calc.billDisc, taxable: calc.taxable, tax: calc.tax, cgst: calc.cgst, sgst: calc.sgst, igst: calc.igst,
    roundOff: calc.roundOff, total, payMode: paidNow < total ? 'Credit' : 'Cash', paid: paidNow, due: r2(total - paidNow),
    note: '', by: { id: 'u1', name: 'Meena' }, offers: [], shop: shopSnapshot(SAMPLE_SETTINGS),
    ...rest,
  };
}

/** Every kind of printed document built from a bill of n lines. */
export function sampleDocs(n) {
  const bill = sampleBill(n);
  const credit = { ...bill, docType: 'credit', no: 'CN/25-26/0003', invoiceId: bill.id, invoiceNo: bill.no, invoiceDate: bill.createdAt,
    refundMode: 'Cash', refundKind: 'Cash', reason: 'Damaged packet', gross: bill.total, billDisc: 0, roundOff: 0 };
  const quote = { ...bill, docType: 'quote', no: 'QT/25-26/0011', status: 'open', validTill: bill.createdAt + 7 * 86_400_000, note: 'Delivery in 2 days' };
  const order = { ...quote, docType: 'order', no: 'SO/25-26/0004', status: 'billed', invoiceNo: 'INV/25-26/0009' };
  const challan = { ...bill, docType: 'challan', no: 'DC/25-26/0002', status: 'open', shop: { ...bill.shop, terms: '', thankYou: '' } };
  const debit = { docType: 'debit', no: 'DN/25-26/0001', createdAt: bill.createdAt, purchaseBill: 'SUP-889', supplier: 'Anand Wholesale Traders',
    supplierGstin: '24AAACA1111A1Z1', interstate: false, lines: bill.lines, taxable: bill.taxable, tax: bill.tax, cgst: bill.cgst, sgst: bill.sgst,
    igst: 0, total: bill.total, refundKind: 'Adjust', reason: 'Short expiry', gstOn: true };
  const purchase = { docType: 'purchase', billNo: 'SUP-889', createdAt: bill.createdAt, supplier: 'Anand Wholesale Traders', supplierGstin: '24AAACA1111A1Z1',
    lines: bill.lines.map((l) => ({ ...l, cost: l.rate, amount: l.total })), taxable: bill.taxable, tax: bill.tax, cgst: bill.cgst, sgst: bill.sgst,
    igst: 0, total: bill.total, paid: 0, due: bill.total, payMode: 'Cash', gstOn: true };
  return { invoice: bill, credit, quote, order, challan, debit, purchase };
}
