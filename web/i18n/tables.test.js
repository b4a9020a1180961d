import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import HI from './hi.js';
import GU from './gu.js';
import { PATTERN_KEYS } from './patterns.js';
import { lookup, translateText, normalize } from '../shell/lang.js';
import { PERMISSIONS, ROLE_LABELS } from '../shell/perms.js';
import { SHOP_TYPES, OPTIONAL_FEATS } from '../shell/features.js';
import { syncText, NOT_REACHED, greeting, longDate, clockTime, watchErrorText } from '../shell/status.js';
import { OFFLINE_MESSAGE } from '../shell/api.js';
import { RECONNECTING } from '../shell/server-store.js';
import { SAMPLE_OWNER_PIN } from '../shell/sample-shop.js';

const WEB = join(dirname(fileURLToPath(import.meta.url)), '..');
const TABLES = { hi: HI, gu: GU };

// Words that stay in Latin letters in every language: key names, paper
// sizes, the program's name, and the names of operating systems, printer
// makers and printer command languages as they are printed on the boxes.
const KEEP = /\b(F\d{1,2}|A4|Vantorel|Ctrl|K|Windows|TSPL|ZPL|TSC|TVS|Xprinter|Zebra)\b/g;

test('Hindi and Gujarati have the same rows', () => {
  assert.deepEqual(Object.keys(HI.phrases).sort(), Object.keys(GU.phrases).sort());
  assert.equal(HI.patterns.length, GU.patterns.length);
  assert.equal(HI.patterns.length, PATTERN_KEYS.length + 3);
});

test('no English is left in a translation, and no other script', () => {
  for (const [lang, t] of Object.entries(TABLES)) {
    const other = lang === 'hi' ? /[\u0A80-\u0AFF]/ : /[\u0900-\u097F]/;
    for (const [en, tr] of Object.entries(t.phrases)) {
      assert.equal(normalize(en), en, `${lang}: key not normalized: ${en}`);
      assert.ok(tr && typeof tr === 'string', `${lang}: empty row for ${en}`);
      assert.doesNotMatch(tr.replace(KEEP, ''), /[A-Za-z]/, `${lang}: English left in "${tr}"`);
      assert.doesNotMatch(tr, other, `${lang}: other script in "${tr}"`);
    }
  }
});

/** The fixed texts the shell's modules show, gathered from their tables and functions. */
function shellTexts() {
  const out = new Set();
  PERMISSIONS.forEach((p) => out.add(p.label));
  Object.values(ROLE_LABELS).forEach((l) => out.add(l));
  SHOP_TYPES.forEach((t) => out.add(t.label));
  OPTIONAL_FEATS.forEach((f) => out.add(f.label));
  for (const mode of ['local', 'server', 'db']) {
    out.add(syncText({ mode, synced: true }));
    out.add(syncText({ mode, synced: false }));
  }
  [NOT_REACHED, OFFLINE_MESSAGE, RECONNECTING, greeting(1), greeting(13), greeting(20)].forEach((t) => out.add(t));
  // Server messages (logins, PINs, the data API) that the login, staff and PIN screens show as they come.
  ['Enter your name and a PIN of at least 4 digits', 'Already set up', 'bad request', 'Too many wrong PINs. Wait one minute.',
    'User not found', 'Wrong PIN', 'PIN must be at least 4 digits', 'Current PIN is wrong',
    "Only the owner can set other people's PIN", 'Too many wrong PINs. Wait 10 minutes.', 'Only the owner or a manager can allow this',
    'The owner PIN can only be reset on the main computer (where Vantorel is installed).',
    'Too many wrong tries. Wait 10 minutes and try again.', 'The new PIN must be 4 to 8 digits', 'Owner not found',
    'Choose which owner', 'Unknown reset method',
    'Online backup was never turned on here, so there is no recovery code for this computer.',
    'This recovery code belongs to a different shop.', 'There must be at least one owner', 'You cannot delete yourself',
    "You don't have permission for this", 'Please log in', 'Only a manager or owner can delete', 'Record not found',
  ].forEach((t) => out.add(t));
  return out;
}

/**
 * Written in the sources but not to translate: the shape of a recovery
 * code, and the names of the languages, each in its own script.
 */
const NOT_TEXT = ['QZR1-…', 'English', 'हिंदी', 'ગુજરાતી'];

/**
 * Texts written in the screens' sources: the text between tags of the
 * `html` templates, and the quoted texts given to messages and checks.
 */
function sourceTexts() {
  const out = new Map();
  const files = [
    ...readdirSync(join(WEB, 'screens')).map((f) => join('screens', f)),
    ...readdirSync(join(WEB, 'shell')).map((f) => join('shell', f)),
    'app.js',
  ].filter((f) => f.endsWith('.js') && !f.endsWith('.test.js'));
  for (const f of files) {
    const src = readFileSync(join(WEB, f), 'utf8');
    for (const m of src.matchAll(/(?<!=)>([^<>`]*?)</g)) {
      const text = m[1];
      if (!/[A-Za-z]{2}/.test(text) || text.includes('${') || /[=;{}()]/.test(text.replace(/\(([^()]*)\)/g, ''))) continue;
      out.set(normalize(text), f);
    }
    for (const m of src.matchAll(/(?:toast|textContent =|return|need|toastAction)\(?\s*'([^'\n]*[A-Za-z][^'\n]*)'/g)) {
      if (/^[a-z.\-]+$/.test(m[1]) || m[1].includes('${')) continue; // keys, not texts
      out.set(m[1], f);
    }
    for (const m of src.matchAll(/label: '([^']+)'/g)) out.set(m[1], f);
    for (const m of src.matchAll(/(?:title|placeholder|aria-label)="([^"$]*[A-Za-z][^"$]*)"/g)) out.set(m[1], f);
  }
  for (const code of NOT_TEXT) out.delete(code);
  return out;
}

test('every fixed text of the screens that exist has a Hindi and a Gujarati row', () => {
  const missing = [];
  const texts = new Map([...[...shellTexts()].map((t) => [t, 'tables']), ...sourceTexts()]);
  for (const [text, where] of texts) {
    for (const [lang, t] of Object.entries(TABLES)) {
      if (lookup(text, t) === undefined) missing.push(`${lang}: ${text} (${where})`);
    }
  }
  assert.deepEqual(missing, []);
});

test('patterns: numbers, names, dates and times', () => {
  assert.equal(lookup('12 bills', HI), '12 बिल');
  assert.equal(lookup('1 bill', GU), '1 બિલ');
  assert.equal(lookup('Welcome back, Asha', GU), 'ફરી પધારો, Asha');
  assert.equal(lookup('₹1,250.00 more than yesterday', HI), 'कल से ₹1,250.00 ज़्यादा');
  assert.equal(lookup("You don't have permission: Cancel bills", GU), 'તમને પરવાનગી નથી: બિલ રદ કરવાં');
  assert.equal(lookup(`Open a sample shop (owner PIN ${SAMPLE_OWNER_PIN})`, HI), `नमूना दुकान खोलें (मालिक का पिन ${SAMPLE_OWNER_PIN})`);
  const t = new Date(2025, 4, 5, 18, 45).getTime();
  assert.equal(lookup(longDate(t), HI), 'सोमवार, 5 मई 2025');
  assert.equal(lookup(`${longDate(t)} · ${clockTime(t)}`, GU), 'સોમવાર, 5 મે 2025 · સાંજે 6:45');
  assert.equal(lookup(clockTime(new Date(2025, 4, 5, 9, 5).getTime()), HI), 'सुबह 9:05');
  assert.equal(lookup(clockTime(new Date(2025, 4, 5, 0, 5).getTime()), GU), 'રાત્રે 12:05');
  assert.equal(lookup(watchErrorText({ code: 'offline' }), HI), 'लाइव अपडेट रुक गए (offline)। फिर जोड़ने के लिए पेज रीलोड करें।');
  assert.equal(lookup('Nothing like this', HI), undefined);
});

test('translateText keeps the whitespace around a phrase and collapses it inside', () => {
  assert.equal(translateText('\n   Today\'s   sales  ', HI), '\n   आज की बिक्री  ');
  assert.equal(translateText('  Unknown words ', GU), '  Unknown words ');
  assert.equal(translateText('Home', null), 'Home');
});
