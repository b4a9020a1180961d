// Shop types and the switchable features (`OPTIONAL_FEATS`).

/** Type key, label, features switched off for that kind of shop. */
export const SHOP_TYPES = Object.freeze([
  { key: 'general', label: 'General store / other', off: [] },
  { key: 'grocery', label: 'Grocery / kirana / supermarket', off: [] },
  { key: 'pharmacy', label: 'Pharmacy / medical store', off: ['scale'] },
  { key: 'clothing', label: 'Clothing / garments', off: ['scale', 'batch'] },
  { key: 'footwear', label: 'Footwear', off: ['scale', 'batch'] },
  { key: 'electronics', label: 'Electronics / mobile', off: ['scale', 'batch'] },
  { key: 'hardware', label: 'Hardware / paints / building material', off: ['batch'] },
  { key: 'stationery', label: 'Stationery / books / gifts', off: ['scale', 'batch'] },
  { key: 'wholesale', label: 'Wholesale / distributor', off: ['scale'] },
].map((t) => Object.freeze({ ...t, off: Object.freeze(t.off) })));

/** The switchable features and what each hides when off. */
export const OPTIONAL_FEATS = Object.freeze([
  { key: 'scale', label: 'Weighing-scale barcodes', hides: 'scale labels are not read; no scale code on products; no scale settings' },
  { key: 'batch', label: 'Batch & expiry tracking', hides: 'no batch fields, no earliest-expiry allocation, no Expiry tab' },
  { key: 'loyalty', label: 'Loyalty points', hides: 'no points on bills or customers' },
  { key: 'labels', label: 'Barcode & QR label maker', hides: 'no label tab' },
  { key: 'reminders', label: 'WhatsApp payment reminders', hides: 'no reminder buttons, no payment links, no online payments card' },
  { key: 'team', label: 'Team', hides: 'no alerts, no salesman on bills, no staff report or activity tab, no salesman role or commission' },
].map((f) => Object.freeze(f)));

/** The features a shop type switches off ([] for an unknown type). */
export function offFor(type) {
  return [...(SHOP_TYPES.find((t) => t.key === type)?.off ?? [])];
}

/** A feature is on unless the setting `off` lists it. */
export function featOn(settings, key) {
  const off = settings?.off;
  return !(Array.isArray(off) && off.includes(key));
}
