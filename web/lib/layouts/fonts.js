// The fonts of printed pages, served by the program itself under fonts/.
// The rules hold no quotes or angle brackets, so they pass through the
// escaping of `html` unchanged.

const LATIN = 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';
const LATIN_EXT = 'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF';

// [family, file stem, weights, subsets (null: the whole font)]
const FACES = [
  ['Cinzel', 'cinzel', [700], ['latin', 'latin-ext']],
  ['Montserrat', 'montserrat', [400, 600, 700], ['latin', 'latin-ext']],
  ['IBM Plex Mono', 'ibm-plex-mono', [400, 600], ['latin', 'latin-ext']],
  ['Noto Sans Devanagari', 'noto-sans-devanagari', [400, 700], null],
  ['Noto Sans Gujarati', 'noto-sans-gujarati', [400, 700], null],
];

/** Every font file the printed pages use, as web paths. */
export const FONT_FILES = Object.freeze(FACES.flatMap(([, stem, weights, subsets]) =>
  weights.flatMap((w) => (subsets ? subsets.map((s) => `fonts/${stem}-${s}-${w}.woff2`) : [`fonts/${stem}-${w}.ttf`]))));

/** Font stacks: Hindi and Gujarati letters fall through to the Noto fonts. */
export const FONT_STACK = Object.freeze({
  title: 'Cinzel, Noto Sans Devanagari, Noto Sans Gujarati, serif',
  body: 'Montserrat, Noto Sans Devanagari, Noto Sans Gujarati, sans-serif',
  mono: 'IBM Plex Mono, Noto Sans Devanagari, Noto Sans Gujarati, monospace',
});

/**
 * @font-face rules for the printed pages.
 * @param {string} base where fonts/ is served, ending in "/" ("/" on the program's own pages);
 *   only letters, digits and : / . - are kept
 */
export function fontFaces(base = '/') {
  base = String(base).replace(/[^\w:/.-]/g, '');
  const rules = [];
  for (const [family, stem, weights, subsets] of FACES) {
    for (const w of weights) {
      if (!subsets) {
        rules.push(`@font-face{font-family:${family};font-style:normal;font-weight:${w};font-display:block;src:url(${base}fonts/${stem}-${w}.ttf)}`);
        continue;
      }
      for (const s of subsets) {
        rules.push(`@font-face{font-family:${family};font-style:normal;font-weight:${w};font-display:block;src:url(${base}fonts/${stem}-${s}-${w}.woff2);unicode-range:${s === 'latin' ? LATIN : LATIN_EXT}}`);
      }
    }
  }
  return rules.join('\n');
}
