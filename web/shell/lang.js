// Screen language lookup: a fixed phrase or a phrase with numbers, in Hindi
// or Gujarati. DOM-free; i18n-dom.js applies it to the page.

/** The languages offered, each named in its own script. */
export const LANGS = Object.freeze([
  { key: 'en', label: 'English' },
  { key: 'hi', label: 'हिंदी' },
  { key: 'gu', label: 'ગુજરાતી' },
]);

/**
 * @typedef {object} LangTable
 * @property {Record<string, string>} phrases English phrase (whitespace collapsed) → translation
 * @property {Array<[RegExp, (m: RegExpExecArray, tr: (s: string) => string) => string]>} patterns
 *   phrases with numbers or names; `tr` translates a part that is itself a phrase (or leaves it)
 */

/** Whitespace collapsed to single spaces and trimmed. */
export function normalize(text) {
  return String(text ?? '').replace(/\s+/g, ' ').trim();
}

/**
 * The translation of one phrase, or undefined when the table has none.
 * @param {string} phrase normalized English text
 * @param {LangTable} table
 */
export function lookup(phrase, table) {
  if (!table || !phrase) return undefined;
  if (Object.hasOwn(table.phrases, phrase)) return table.phrases[phrase];
  const tr = (s) => (Object.hasOwn(table.phrases, s) ? table.phrases[s] : s);
  for (const [re, make] of table.patterns) {
    const m = re.exec(phrase);
    if (m) return make(m, tr);
  }
  return undefined;
}

/**
 * A text node's text in the language: the phrase (whitespace collapsed and
 * trimmed) replaced when the table has it, the surrounding whitespace kept;
 * otherwise the text unchanged.
 * @param {string} text
 * @param {LangTable|null} table null for English
 */
export function translateText(text, table) {
  if (!table) return text;
  const m = /^(\s*)([\s\S]*?)(\s*)$/.exec(text);
  const t = lookup(normalize(m[2]), table);
  return t === undefined ? text : m[1] + t + m[3];
}
