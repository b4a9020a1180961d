// Queries over documents held in the browser (local preview and the
// stand-in host): where / orderBy / limit as the storage interface defines.

/**
 * @typedef {object} Query
 * @property {Array<[string, string, unknown]>} [where]
 * @property {[string, ('asc'|'desc')?]} [orderBy]
 * @property {number} [limit]
 */

/** Value at a dotted field path, undefined when absent. */
export function fieldAt(doc, path) {
  let v = doc;
  for (const part of String(path).split('.')) {
    if (v === null || typeof v !== 'object') return undefined;
    v = v[part];
  }
  return v;
}

/** One condition: strict equality for == and !=, plain comparison for the others. */
export function matches(doc, [field, op, value]) {
  const v = fieldAt(doc, field);
  switch (op) {
    case '==': return v === value;
    case '!=': return v !== value;
    case '<': return v < value;
    case '<=': return v <= value;
    case '>': return v > value;
    case '>=': return v >= value;
    default: return false;
  }
}

/**
 * Documents (each with its `id`) that pass every condition, sorted by
 * `orderBy` (plain comparison) or else by id ascending, cut to `limit`.
 * @param {Record<string, object>} byId id → document
 * @param {Query} [q]
 * @returns {object[]} fresh copies, each with `id`
 */
export function runQuery(byId, q = {}) {
  const where = Array.isArray(q.where) ? q.where : [];
  let list = Object.entries(byId || {})
    .map(([id, doc]) => ({ ...structuredClone(doc), id }))
    .filter((doc) => where.every((w) => matches(doc, w)));
  const [field, dir] = Array.isArray(q.orderBy) ? q.orderBy : [];
  if (field) {
    const sign = dir === 'desc' ? -1 : 1;
    list.sort((a, b) => {
      const x = fieldAt(a, field);
      const y = fieldAt(b, field);
      return x < y ? -sign : x > y ? sign : 0;
    });
  } else {
    list.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  }
  if (Number.isInteger(q.limit) && q.limit > 0) list = list.slice(0, q.limit);
  return list;
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** Merges `source` into `target` (nested objects key by key, arrays whole); returns `target`. */
export function mergeInto(target, source) {
  for (const [k, v] of Object.entries(source || {})) {
    if (isRecord(v) && isRecord(target[k])) mergeInto(target[k], v);
    else target[k] = structuredClone(v);
  }
  return target;
}
