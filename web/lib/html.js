// The one way HTML is built from values: the `html` tagged template.

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/**
 * Text with & < > " ' replaced by HTML entities; null and undefined are "".
 * @param {unknown} v
 * @returns {string}
 */
export function esc(v) {
  return String(v ?? '').replace(/[&<>"']/g, (c) => ENTITIES[c]);
}

// Markup made by `html`. Private: only the template creates it, so no other
// value (a string, an object with the same fields) can pass unescaped.
class Markup {
  #text;
  constructor(text) {
    this.#text = text;
  }
  toString() {
    return this.#text;
  }
}

function part(v) {
  if (v instanceof Markup) return v.toString();
  if (Array.isArray(v)) return v.map(part).join('');
  if (v == null || v === false) return '';
  return esc(v);
}

/**
 * Tagged template: every interpolated value is escaped; arrays are joined
 * with each item escaped; null, undefined and false give nothing; only the
 * results of `html` itself are put in as they are. Quote attribute values
 * in the template: `<td title="${name}">`.
 * @param {TemplateStringsArray} strings
 * @param {...unknown} values
 * @returns {Markup} use `String(result)` for the text
 */
export function html(strings, ...values) {
  let out = strings[0];
  for (let i = 0; i < values.length; i++) out += part(values[i]) + strings[i + 1];
  return new Markup(out);
}

/** True for a value made by `html`. */
export function isHtml(v) {
  return v instanceof Markup;
}
