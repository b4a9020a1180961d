// The figures of the home screen, worked out from the live lists.

import { r2 } from '../lib/money.js';
import { ymd } from '../lib/dates.js';
import { DAY_MS } from '../lib/records.js';

const active = (b) => b && b.status !== 'cancelled';

/** Count and total of the bills of one day. */
function dayBills(bills, day) {
  let count = 0;
  let total = 0;
  for (const b of bills) {
    if (active(b) && b.day === day) {
      count++;
      total += Number(b.total) || 0;
    }
  }
  return { count, total: r2(total) };
}

/**
 * @param {object} src
 * @param {object[]} src.recent latest bills
 * @param {object[]} src.products
 * @param {object[]} src.customers
 * @param {number} [src.held] bills on hold on this counter
 * @param {string} [src.meId] the logged-in user's id, for "My bills today"
 * @param {number} src.now
 */
export function homeFigures({ recent = [], products = [], customers = [], held = 0, meId = '', now }) {
  const today = ymd(new Date(now));
  const yesterday = ymd(new Date(new Date(now).setDate(new Date(now).getDate() - 1)));
  const t = dayBills(recent, today);
  const y = dayBills(recent, yesterday);
  const mine = dayBills(recent.filter((b) => b.by && b.by.id === meId), today);

  let collect = 0;
  let owing = 0;
  let late = 0;
  const lateNames = [];
  for (const c of customers) {
    const bal = Number(c.balance) || 0;
    if (bal > 0.004) {
      collect += bal;
      owing++;
      if (Number(c.balanceSince) > 0 && now - Number(c.balanceSince) > 30 * DAY_MS) {
        late++;
        lateNames.push(c.name);
      }
    }
  }

  const low = products.filter((p) => {
    const min = Number(p.minStock) || 0;
    return p.active !== false && p.trackStock !== false && min > 0 && (Number(p.stock) || 0) <= min;
  });

  return {
    today: { ...t, diff: r2(t.total - y.total) },
    mine,
    collect: { total: r2(collect), count: owing, late },
    lowStock: { count: low.length, names: low.slice(0, 2).map((p) => p.name), more: Math.max(0, low.length - 2) },
    lateCustomers: { count: late, names: lateNames.slice(0, 2), more: Math.max(0, late - 2) },
    held,
  };
}
