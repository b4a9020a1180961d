// Printed-bill languages: the labels of printed pages in Hindi and Gujarati,
// alone or under the English words. Only labels go through here; item
// names, party names and amounts are put on the page as they are.
import { html } from '../html.js';

/** Printed-bill language choices (setting `billLang`). */
export const BILL_LANGS = Object.freeze({
  en: 'English',
  hi: 'Hindi',
  gu: 'Gujarati',
  'en-hi': 'English + Hindi',
  'en-gu': 'English + Gujarati',
});

// Label → [Hindi, Gujarati].
const LABELS = {
  Taxable: ['कर योग्य', 'કરપાત્ર'],
  'Taxable value': ['कर योग्य मूल्य', 'કરપાત્ર કિંમત'],
  'Round off': ['पूर्णांकन', 'રાઉન્ડ ઓફ'],
  'Balance due': ['बकाया राशि', 'બાકી રકમ'],
  Total: ['कुल', 'કુલ'],
  TOTAL: ['कुल योग', 'કુલ સરવાળો'],
  Terms: ['शर्तें', 'શરતો'],
  'Sub total': ['उप योग', 'પેટા સરવાળો'],
  Reason: ['कारण', 'કારણ'],
  'Rates are inclusive of GST.': ['दरों में जीएसटी शामिल है।', 'દરોમાં જીએસટી સામેલ છે.'],
  Rate: ['दर', 'દર'],
  Qty: ['मात्रा', 'જથ્થો'],
  'Place of supply': ['आपूर्ति का स्थान', 'પુરવઠાનું સ્થળ'],
  Paid: ['भुगतान', 'ચૂકવેલ'],
  Item: ['वस्तु', 'વસ્તુ'],
  Discount: ['छूट', 'વળતર'],
  'Disc%': ['छूट%', 'વળતર%'],
  CANCELLED: ['रद्द', 'રદ'],
  'Bank details': ['बैंक विवरण', 'બેંક વિગતો'],
  'Authorised signatory': ['अधिकृत हस्ताक्षरकर्ता', 'અધિકૃત સહીકર્તા'],
  Amount: ['राशि', 'રકમ'],
  'Bill to': ['बिल प्राप्तकर्ता', 'બિલ મેળવનાર'],
  'Deliver to': ['डिलीवरी पता', 'ડિલિવરી સરનામું'],
  Customer: ['ग्राहक', 'ગ્રાહક'],
  Supplier: ['आपूर्तिकर्ता', 'સપ્લાયર'],
  Payment: ['भुगतान', 'ચુકવણી'],
  Refund: ['वापसी', 'રિફંડ'],
  'ORIGINAL FOR RECIPIENT': ['प्राप्तकर्ता के लिए मूल', 'મેળવનાર માટે મૂળ'],
  DUPLICATE: ['प्रतिलिपि', 'નકલ'],
  ORIGINAL: ['मूल', 'મૂળ'],
  Retail: ['खुदरा', 'છૂટક'],
  Wholesale: ['थोक', 'જથ્થાબંધ'],
  'Tax Invoice': ['कर बीजक', 'ટેક્સ ઇન્વૉઇસ'],
  Invoice: ['बीजक', 'ઇન્વૉઇસ'],
  'Credit Note': ['क्रेडिट नोट', 'ક્રેડિટ નોટ'],
  Quotation: ['कोटेशन', 'ભાવપત્રક'],
  'Sales Order': ['बिक्री आदेश', 'વેચાણ ઓર્ડર'],
  'Delivery Challan': ['डिलीवरी चालान', 'ડિલિવરી ચલણ'],
  'Debit Note': ['डेबिट नोट', 'ડેબિટ નોટ'],
  Balance: ['शेष', 'બાકી'],
  Date: ['दिनांक', 'તારીખ'],
  Mode: ['माध्यम', 'પદ્ધતિ'],
  'Loyalty points': ['लॉयल्टी अंक', 'લોયલ્ટી પોઇન્ટ'],
  'Bill no': ['बिल नं.', 'બિલ નં.'],
  'Bill No': ['बिल नं.', 'બિલ નં.'],
  'Thank you!': ['धन्यवाद!', 'આભાર!'],
  Items: ['वस्तुएँ', 'વસ્તુઓ'],
  Change: ['वापसी राशि', 'પરત રકમ'],
  Cash: ['नकद', 'રોકડ'],
  Credit: ['उधार', 'ઉધાર'],
  UPI: ['यूपीआई', 'યુપીઆઈ'],
  Card: ['कार्ड', 'કાર્ડ'],
  'Bank transfer': ['बैंक ट्रांसफर', 'બેંક ટ્રાન્સફર'],
  Cheque: ['चेक', 'ચેક'],
  'You saved': ['आपकी बचत', 'તમારી બચત'],
};

// Starts of receipt lines and the default thank-you line → [Hindi, Gujarati].
const LEADS = {
  No: ['क्रमांक', 'નંબર'],
  Date: ['दिनांक', 'તારીખ'],
  To: ['प्रति', 'પ્રતિ'],
  Paid: ['भुगतान', 'ચૂકવેલ'],
  'Billed by': ['बिल बनाया', 'બિલ બનાવનાર'],
  'Prepared by': ['तैयार किया', 'તૈયાર કરનાર'],
  'Valid till': ['मान्य तिथि', 'માન્ય તારીખ'],
  'Thank you for your business!': ['आपके व्यापार के लिए धन्यवाद!', 'આપના વ્યવસાય બદલ આભાર!'],
};

/** The label keys that printed bills translate. */
export const BILL_LABEL_KEYS = Object.freeze(Object.keys(LABELS));

function pick(table, key, lang) {
  const row = Object.hasOwn(table, key) ? table[key] : null;
  if (!row) return null;
  if (lang.endsWith('hi')) return row[0];
  if (lang.endsWith('gu')) return row[1];
  return null;
}

/**
 * The label writer of a printed-bill language.
 * - `t(key)`: a label; in `hi` or `gu` its translation, in `en-hi` and `en-gu`
 *   the English followed by the translation in a small block under it.
 *   `t(key, {caps: true})` writes the English in capitals (TAX INVOICE).
 * - `t.lead(key)`: a line start such as "No" or "Billed by"; "<English> / <translation>" in the English-plus modes.
 * - `t.mode(text)`: a payment text, translated when it is exactly one of the payment modes.
 * - `t.thanks(text)`: the thank-you line, translated when it is the default one.
 * @param {string} [lang] en, hi, gu, en-hi, en-gu
 */
export function billText(lang = 'en') {
  const code = Object.hasOwn(BILL_LANGS, lang) ? lang : 'en';
  const both = code.startsWith('en-');
  const t = (key, { caps = false } = {}) => {
    const english = caps ? key.toUpperCase() : key;
    const tr = pick(LABELS, key, code);
    if (tr == null) return html`${english}`;
    if (both) return html`${english}<small class="tr">${tr}</small>`;
    return html`${tr}`;
  };
  const inline = (table, key) => {
    const tr = pick(table, key, code);
    if (tr == null) return key;
    return both ? `${key} / ${tr}` : tr;
  };
  t.lead = (key) => inline(LEADS, key);
  t.mode = (text) => (Object.hasOwn(LABELS, text) ? inline(LABELS, text) : text);
  t.thanks = (text) => (Object.hasOwn(LEADS, text) ? inline(LEADS, text) : text);
  t.lang = code;
  return t;
}
