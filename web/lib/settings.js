// The shop settings document (`meta`/`settings`): every field with its
// default, how readers overlay the stored document on the defaults, and the
// rules applied when the Settings screen saves it.

import { num, clamp } from './money.js';
import { GSTIN_RE, STATES, DEFAULT_STATE } from './gst.js';

export const SETTINGS_COLLECTION = 'meta';
export const SETTINGS_ID = 'settings';
export const DEFAULT_SHOP_NAME = 'Your Shop';

export const DEFAULT_REMIND_MSG =
  'Namaste {name}, this is a friendly reminder from {shop}. Your pending balance is ₹{amount}.{upi} Thank you!';
export const DEFAULT_OFFER_MSG = 'Namaste {name}! {shop} has a special offer for you this week. Visit us soon!';
export const DEFAULT_EMAIL_SUBJECT = 'Invoice {billno} from {shop} · ₹{total}';
export const DEFAULT_EMAIL_BODY =
  'Namaste {customer},\n\nPlease find attached invoice {billno} dated {date} for ₹{total}.\n{balanceline}\nThank you,\n{shop}\n{phone}';

/** Longest logo data address kept, in characters. */
export const LOGO_MAX_CHARS = 150_000;
/** Most quick-add items on the billing screen. */
export const FAVS_MAX = 12;
export const PAPERS = Object.freeze(['a4', '80mm']);
export const A4_LAYOUTS = Object.freeze(['classic', 'modern', 'two']);
export const SCALE_LENGTHS = Object.freeze([4, 5, 6]);
export const SCALE_KINDS = Object.freeze(['weight', 'price']);

/**
 * @typedef {object} ShopSettings
 * @property {string} shopName printed on bills; navigation and page title
 * @property {string} address
 * @property {string} phone
 * @property {string} email
 * @property {string} gstin upper case
 * @property {string} state two-digit GST state code
 * @property {string} city needed for e-invoice and e-way files
 * @property {string} pincode 6 digits or ""
 * @property {string} industry type of shop
 * @property {string[]} off switched-off features
 * @property {boolean} gstOn GST registered: charge GST
 * @property {boolean} inclRetail retail prices include GST
 * @property {boolean} inclWholesale wholesale prices include GST
 * @property {boolean} roundOff round totals to the nearest rupee
 * @property {string} prefix bill number prefix, without / and \
 * @property {'a4'|'80mm'} paper default print size
 * @property {string} upiId shop's UPI id
 * @property {boolean} upiAsk show the UPI QR at the counter and wait before saving a UPI bill
 * @property {boolean} billLinks send WhatsApp bills as a sealed link
 * @property {string} bankDetails printed on A4 bills
 * @property {string} terms printed on A4 bills
 * @property {string} thankYou printed on bills
 * @property {string} logo PNG or JPEG data address, "" for none
 * @property {string} billLang printed-bill language
 * @property {boolean} autoPrint print every saved bill at once
 * @property {'classic'|'modern'|'two'} a4Layout
 * @property {{logo: boolean, hsn: boolean, taxsum: boolean, bank: boolean, words: boolean, sign: boolean}} ivOpt
 * @property {number} creditDays default days to pay credit bills (whole days, 0 or more)
 * @property {number} alertDisc alert when a bill's discount reaches this percent (at least 1)
 * @property {number} discPinPct discounts above this percent need a PIN (0 = no limit; 0-100)
 * @property {number} reorderDays days of sales a purchase order plans for (1-120)
 * @property {number} expiryDays batches expiring within this many days are flagged (at least 1)
 * @property {string[]} locations places of the business
 * @property {{on: boolean, per: number, value: number, min: number}} loyalty
 * @property {{on: boolean, prefix: string, len: 4|5|6, kind: 'weight'|'price'}} scale
 * @property {string} remindMsg payment reminder template
 * @property {string} offerMsg offer message template
 * @property {string[]} favs quick-add product ids, at most 12
 * @property {Record<string, Record<string, boolean>>} perms role → permission → allowed
 * @property {Record<string, string>} tally ledger names that differ from the defaults
 * @property {{modes?: Record<string, string>}} acc payment mode → bank ledger
 * @property {string} emailSubject
 * @property {string} emailBody
 * @property {boolean} emailAuto e-mail bills after saving
 * @property {boolean} emailGstOnly only GST bills
 * @property {boolean} demo the sample shop is loaded
 * @property {number} updatedAt last save from the Settings screen (ms), 0 never
 */

function deepFreeze(o) {
  for (const v of Object.values(o)) if (v && typeof v === 'object') deepFreeze(v);
  return Object.freeze(o);
}

/** @type {Readonly<ShopSettings>} */
export const DEFAULT_SETTINGS = deepFreeze({
  shopName: DEFAULT_SHOP_NAME,
  address: '',
  phone: '',
  email: '',
  gstin: '',
  state: DEFAULT_STATE,
  city: '',
  pincode: '',
  industry: 'general',
  off: [],
  gstOn: true,
  inclRetail: true,
  inclWholesale: false,
  roundOff: true,
  prefix: 'INV',
  paper: 'a4',
  upiId: '',
  upiAsk: true,
  billLinks: true,
  bankDetails: '',
  terms: 'Goods once sold will not be taken back.\nSubject to local jurisdiction.',
  thankYou: 'Thank you for your business!',
  logo: '',
  billLang: 'en',
  autoPrint: false,
  a4Layout: 'classic',
  ivOpt: { logo: true, hsn: true, taxsum: true, bank: true, words: true, sign: true },
  creditDays: 0,
  alertDisc: 15,
  discPinPct: 0,
  reorderDays: 15,
  expiryDays: 30,
  locations: [],
  loyalty: { on: false, per: 100, value: 1, min: 50 },
  scale: { on: false, prefix: '21', len: 5, kind: 'weight' },
  remindMsg: DEFAULT_REMIND_MSG,
  offerMsg: DEFAULT_OFFER_MSG,
  favs: [],
  perms: {},
  tally: {},
  acc: {},
  emailSubject: DEFAULT_EMAIL_SUBJECT,
  emailBody: DEFAULT_EMAIL_BODY,
  emailAuto: false,
  emailGstOnly: false,
  demo: false,
  updatedAt: 0,
});

// Nested records whose missing keys also take the defaults.
const NESTED = ['ivOpt', 'loyalty', 'scale'];

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/**
 * The settings as every reader sees them: the stored document overlaid on
 * the defaults, field by field and, for `ivOpt`, `loyalty` and `scale`, key
 * by key. A fresh object each call; the document is not changed.
 * @param {object|null|undefined} doc the stored `meta`/`settings` document
 * @returns {ShopSettings}
 */
export function readSettings(doc) {
  const out = structuredClone(DEFAULT_SETTINGS);
  if (!isRecord(doc)) return out;
  for (const [k, v] of Object.entries(doc)) {
    if (k === 'id' || v === undefined) continue;
    if (NESTED.includes(k)) {
      if (isRecord(v)) Object.assign(out[k], structuredClone(v));
    } else {
      out[k] = structuredClone(v);
    }
  }
  return out;
}

const text = (v) => (v == null ? '' : String(v));

/** Whole number from typed input, `fallback` when it reads as 0, then limited to lo..hi. */
function wholeIn(v, fallback, lo, hi) {
  return clamp(Math.round(num(v)) || fallback, lo, hi);
}

/** Place names from a list or from text with one name a line: trimmed, no empty or repeated names. */
export function cleanPlaces(v) {
  const list = Array.isArray(v) ? v : text(v).split(/\r\n|\r|\n/);
  const seen = new Set();
  for (const item of list) {
    const name = text(item).trim();
    if (name) seen.add(name);
  }
  return [...seen];
}

/** Bill number prefix with slashes and backslashes removed. */
export function cleanPrefix(v) {
  return text(v).replace(/[/\\]/g, '').trim();
}

/** PIN code digits, at most 6 kept. */
export function cleanPincode(v) {
  return text(v).replace(/\D/g, '').slice(0, 6);
}

/**
 * The settings record as "Save settings" writes it: the draft overlaid on
 * the defaults, texts cleaned (prefix, GSTIN, PIN code, places, shop name)
 * and numbers limited to their ranges. Fields the screen does not know are
 * kept as they are.
 * @param {object} draft
 * @param {{now?: number}} [opts] `now` becomes `updatedAt`
 * @returns {ShopSettings}
 */
export function cleanSettings(draft, opts = {}) {
  const s = readSettings(draft);
  s.shopName = text(s.shopName).trim() || DEFAULT_SHOP_NAME;
  s.gstin = text(s.gstin).replace(/\s+/g, '').toUpperCase();
  s.state = Object.hasOwn(STATES, text(s.state)) ? text(s.state) : DEFAULT_STATE;
  s.pincode = cleanPincode(s.pincode);
  s.prefix = cleanPrefix(s.prefix);
  s.off = Array.isArray(s.off) ? [...new Set(s.off.map(text).filter(Boolean))] : [];
  s.paper = PAPERS.includes(s.paper) ? s.paper : DEFAULT_SETTINGS.paper;
  s.a4Layout = A4_LAYOUTS.includes(s.a4Layout) ? s.a4Layout : DEFAULT_SETTINGS.a4Layout;
  for (const k of Object.keys(DEFAULT_SETTINGS.ivOpt)) s.ivOpt[k] = s.ivOpt[k] !== false;

  s.creditDays = Math.max(0, Math.round(num(s.creditDays)));
  s.alertDisc = Math.max(1, num(s.alertDisc) || DEFAULT_SETTINGS.alertDisc);
  s.discPinPct = clamp(num(s.discPinPct), 0, 100);
  s.reorderDays = wholeIn(s.reorderDays, DEFAULT_SETTINGS.reorderDays, 1, 120);
  s.expiryDays = wholeIn(s.expiryDays, DEFAULT_SETTINGS.expiryDays, 1, Infinity);

  s.locations = cleanPlaces(s.locations);
  s.favs = Array.isArray(s.favs) ? [...new Set(s.favs.map(text).filter(Boolean))].slice(0, FAVS_MAX) : [];

  const L = s.loyalty;
  s.loyalty = {
    ...L,
    on: !!L.on,
    per: Math.max(1, num(L.per) || DEFAULT_SETTINGS.loyalty.per),
    value: Math.max(0, num(L.value)),
    min: Math.max(0, num(L.min)),
  };
  const S = s.scale;
  const len = Math.round(num(S.len));
  s.scale = {
    ...S,
    on: !!S.on,
    prefix: text(S.prefix).replace(/\D/g, '') || DEFAULT_SETTINGS.scale.prefix,
    len: SCALE_LENGTHS.includes(len) ? len : DEFAULT_SETTINGS.scale.len,
    kind: SCALE_KINDS.includes(S.kind) ? S.kind : DEFAULT_SETTINGS.scale.kind,
  };
  if (opts.now !== undefined) s.updatedAt = opts.now;
  return s;
}

/**
 * @typedef {object} SaveQuestion a confirmation to ask before saving
 * @property {string} title
 * @property {string} text
 * @property {string} ok label of the button that goes on
 */

/**
 * @typedef {object} SaveContext what the saving rules need beyond the draft
 * @property {object} [before] the settings as stored before this save
 * @property {boolean} [productsKeepBatches] some products keep batches
 * @property {string[]} [businessPlaces] places that only the branch settings may remove:
 *   this branch's first place and the other branches' places
 */

/**
 * The rules of "Save settings", in the order the screen applies them.
 * `questions` are asked first (each may be declined), then any `problems`
 * refuse the save with their text, else `settings` is written whole.
 * @param {object} draft the settings from the screen
 * @param {SaveContext} [ctx]
 * @returns {{settings: ShopSettings, questions: SaveQuestion[], problems: string[]}}
 */
export function checkSettings(draft, ctx = {}) {
  const settings = cleanSettings(draft);
  const questions = [];
  const problems = [];

  if (settings.gstin && !GSTIN_RE.test(settings.gstin)) {
    questions.push({
      title: 'Check GSTIN',
      text: `The GSTIN ${settings.gstin} doesn't look like the usual 15-character format. Save anyway?`,
      ok: 'Save anyway',
    });
  }
  const wasOff = (readSettings(ctx.before).off ?? []).includes('batch');
  if (ctx.productsKeepBatches && !wasOff && settings.off.includes('batch')) {
    questions.push({
      title: 'Switch off batch & expiry?',
      text: 'Some items keep batches. Bills will stop picking the earliest-expiring batch until you switch it on again.',
      ok: 'Switch off',
    });
  }
  if (settings.pincode && settings.pincode.length !== 6) problems.push('PIN code must be 6 digits');
  if (text(settings.logo).length > LOGO_MAX_CHARS) problems.push('This picture is too detailed — use a simpler logo');
  problems.push(...placeProblems(settings.locations, ctx.businessPlaces));
  return { settings, questions, problems };
}

/**
 * Why a list of places cannot be saved. A place name becomes a key of a
 * product's `stockAt`, and store paths are dotted (`stockAt.<place>`), so a
 * name with "." would write stock under the wrong key.
 * @param {string[]} places cleaned place names
 * @param {string[]} [businessPlaces] places that must stay
 * @returns {string[]}
 */
export function placeProblems(places, businessPlaces = []) {
  const problems = [];
  for (const place of places) {
    if (place.includes('.')) problems.push(`A place name cannot contain "." — rename ${place}`);
  }
  for (const place of businessPlaces ?? []) {
    if (!places.includes(place)) problems.push(`${place} is a place of this business — remove it from Settings → Branches`);
  }
  return problems;
}
