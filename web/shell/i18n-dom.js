// Applies the screen language to the page: every text node whose text has
// an entry in the language table is replaced, and so are input placeholders
// and element titles. The English texts are remembered, so a switch to
// another language first restores them. An observer does the same for
// everything added or changed later.

import { translateText } from './lang.js';

/** Elements whose texts stay as they are: printed documents, code, typed text, marked elements. */
const SKIP = 'script, style, textarea, [translate="no"], .print-doc';

/** @type {WeakMap<Text, {en: string, shown: string}>} */
const textOrig = new WeakMap();
/** @type {WeakMap<Element, Record<string, {en: string, shown: string}>>} */
const attrOrig = new WeakMap();
let table = null;
let observer = null;

function skipped(el) {
  return !el || !!el.closest?.(SKIP);
}

function doText(node) {
  if (skipped(node.parentElement)) return;
  const cur = node.data;
  const rec = textOrig.get(node);
  const en = rec && rec.shown === cur ? rec.en : cur;
  const t = translateText(en, table);
  if (t !== en) {
    textOrig.set(node, { en, shown: t });
    if (cur !== t) node.data = t;
  } else {
    if (rec) textOrig.delete(node);
    if (cur !== en) node.data = en;
  }
}

function doAttr(el, name) {
  if (!el.hasAttribute(name) || skipped(el)) return;
  const cur = el.getAttribute(name);
  const recs = attrOrig.get(el) ?? {};
  const rec = recs[name];
  const en = rec && rec.shown === cur ? rec.en : cur;
  const t = translateText(en, table);
  if (t !== en) {
    recs[name] = { en, shown: t };
    attrOrig.set(el, recs);
    if (cur !== t) el.setAttribute(name, t);
  } else {
    if (rec) delete recs[name];
    if (cur !== en) el.setAttribute(name, en);
  }
}

function doElement(el) {
  doAttr(el, 'placeholder');
  doAttr(el, 'title');
  doAttr(el, 'aria-label');
}

/** Translates a node and everything under it. */
export function translateTree(root) {
  if (!root) return;
  if (root.nodeType === 3) {
    doText(root);
    return;
  }
  if (root.nodeType !== 1 && root.nodeType !== 9 && root.nodeType !== 11) return;
  if (root.nodeType === 1) {
    if (skipped(root)) return;
    doElement(root);
  }
  const doc = root.ownerDocument ?? root;
  const walker = doc.createTreeWalker(root, 1 | 4, {
    acceptNode: (n) => (n.nodeType === 1 && n.matches(SKIP) ? 2 /* reject subtree */ : 1),
  });
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === 3) doText(n);
    else doElement(n);
  }
}

/**
 * Sets the language table (null for English, which restores the English
 * texts) and keeps the page translated from now on.
 * @param {Element} root
 * @param {import('./lang.js').LangTable|null} tbl
 */
export function applyLanguage(root, tbl) {
  table = tbl;
  observer?.disconnect();
  translateTree(root);
  if (!table) return;
  observer = new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'childList') r.addedNodes.forEach(translateTree);
      else if (r.type === 'characterData') doText(r.target);
      else if (r.type === 'attributes') doAttr(r.target, r.attributeName);
    }
  });
  observer.observe(root, {
    childList: true, subtree: true, characterData: true,
    attributes: true, attributeFilter: ['placeholder', 'title', 'aria-label'],
  });
}

/** The current language table, null for English. */
export function currentTable() {
  return table;
}
