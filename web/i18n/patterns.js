// The phrases with numbers or names, shared by every language: each
// language gives its own wording for each key (i18n/hi.js, i18n/gu.js).

import { WEEKDAYS, MONTHS } from '../shell/status.js';

const DATE = `(${WEEKDAYS.join('|')}), (\\d{1,2}) (${MONTHS.join('|')}) (\\d{4})`;
const TIME = '(\\d{1,2}):(\\d{2}) (am|pm)';

/**
 * @typedef {object} Wording
 * @property {Record<string, (v: Record<string, string>) => string>} say wording per pattern key
 * @property {(h24: number, h12: string, mm: string) => string} time a clock time
 */

/** [key, pattern, names of the captured parts] */
const LIST = [
  ['bills', /^(\d+) bills?$/, ['n']],
  ['customers', /^(\d+) customers?$/, ['n']],
  ['itemsQty', /^(\d+) items? · qty (.+)$/, ['n', 'q']],
  ['daysLate', /^(\d+) days? late$/, ['n']],
  ['welcomeBack', /^Welcome back, (.+)$/, ['name']],
  ['welcomeTo', /^Welcome to (.+)$/, ['name']],
  ['moreThanYesterday', /^(₹[\d,.]+) more than yesterday$/, ['amt']],
  ['lessThanYesterday', /^(₹[\d,.]+) less than yesterday$/, ['amt']],
  ['oweLate', /^(\d+) owe for over 30 days$/, ['n']],
  ['andMore', /^and (\d+) more$/, ['n']],
  ['held', /^(\d+) bills? on hold on this counter$/, ['n']],
  ['alerts', /^🔔 (\d+) alerts?$/, ['n']],
  ['editName', /^Edit (.+)$/, ['name']],
  ['noPermission', /^You don't have permission: (.+)$/, ['label']],
  ['pinSetFor', /^New PIN set for (.+)\. Log in with it\.$/, ['name']],
  ['samplePinStill', /^You still log in with the sample PIN (\d+)\.$/, ['pin']],
  ['sampleShopButton', /^Open a sample shop \(owner PIN (\d+)\)$/, ['pin']],
  ['liveStopped', /^Live updates stopped \((.+)\)\. Reload the page to reconnect\.$/, ['code']],
  ['printerBills', /^New printer found: (.+)\. Use it for counter bills\?$/, ['name']],
  ['printerA4', /^New printer found: (.+)\. Use it for A4 invoices\?$/, ['name']],
  ['updateReady', /^Vantorel (.+) is ready\. It installs by itself tonight — or now \(about 1 minute\)\.$/, ['v']],
  ['testSent', /^Test sent to (.+)$/, ['name']],
  ['error', /^Error (\d+)$/, ['n']],
];

/** The pattern keys every language words. */
export const PATTERN_KEYS = Object.freeze(LIST.map(([k]) => k));

/**
 * The patterns of one language.
 * @param {Wording} w
 * @returns {import('../shell/lang.js').LangTable['patterns']}
 */
export function makePatterns(w) {
  const date = (m, tr, i) => `${tr(m[i])}, ${m[i + 1]} ${tr(m[i + 2])} ${m[i + 3]}`;
  const time = (m, i) => {
    const h12 = Number(m[i]);
    const h24 = (h12 % 12) + (m[i + 2] === 'pm' ? 12 : 0);
    return w.time(h24, m[i], m[i + 1]);
  };
  const out = LIST.map(([key, re, names]) => [
    re,
    (m, tr) => {
      const v = {};
      names.forEach((n, i) => (v[n] = key === 'noPermission' ? tr(m[i + 1]) : m[i + 1]));
      return w.say[key](v);
    },
  ]);
  out.push([new RegExp(`^${DATE} · ${TIME}$`), (m, tr) => `${date(m, tr, 1)} · ${time(m, 5)}`]);
  out.push([new RegExp(`^${DATE}$`), (m, tr) => date(m, tr, 1)]);
  out.push([new RegExp(`^${TIME}$`), (m) => time(m, 1)]);
  return out;
}
