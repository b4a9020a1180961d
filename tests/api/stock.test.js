// Two counters selling, returning and moving the same product at the same
// moment against the real server: no stock change may be lost, and with
// several places `stock` stays the sum of `stockAt`.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, setupOwner } from '../browser/helpers.js';
import { apiStore } from './api-store.js';
import { createStock } from '../../web/lib/stock.js';
import { seededRandom } from '../../web/lib/seeded-random.js';

const PLACES = ['Shop', 'Godown', 'Counter 2'];
const BATCHES = [['p1_LATE', 150, '2026-03'], ['p1_NONE', 200, ''], ['p1_EARLY', 150, '2025-12']];

/** Runs `jobs` (functions) with at most `width` of them at once. */
async function pool(jobs, width) {
  const out = [];
  let next = 0;
  await Promise.all(Array.from({ length: width }, async () => {
    while (next < jobs.length) {
      const i = next++;
      out[i] = await jobs[i]();
    }
  }));
  return out;
}

const sum = (list) => Math.round(list.reduce((s, v) => s + v, 0) * 100) / 100;

describe('stock moved by two counters at once', () => {
  let server;
  let a;
  let b;

  before(async () => {
    server = await startServer();
    const owner = await setupOwner(server, { pin: '4321' });
    const storeA = apiStore(server, owner.token);
    // The second counter logs in on its own.
    const storeB = apiStore(server, (await server.api('login', { id: owner.id, pin: '4321' })).token);
    // Made before the shop had places: no `stockAt` yet, all 1000 at the first place.
    await storeA.put('products', 'p1', { name: 'Soap', trackStock: true, trackBatch: true, stock: 1000 });
    for (const [id, qty, expiry] of BATCHES) await storeA.put('batches', id, { pid: 'p1', batch: id.slice(3), expiry, qty });
    a = { store: storeA, ...createStock({ store: storeA, places: PLACES, here: 'Shop' }) };
    b = { store: storeB, ...createStock({ store: storeB, places: PLACES, here: 'Godown' }) };
  });

  after(async () => {
    await server?.dispose();
  });

  const product = () => a.store.get('products', 'p1');
  const batchQty = async () => Object.fromEntries((await a.store.query('batches', {})).map((x) => [x.id, x.qty]));

  it('2 × 200 sales lose no change of stock, places or batches', async () => {
    const sale = (counter) => async () => {
      const takes = await counter.allocateBatches('p1', 1);
      await counter.moveStock('p1', -1);
      return takes;
    };
    const [takesA, takesB] = await Promise.all([
      pool(Array.from({ length: 200 }, () => sale(a)), 4),
      pool(Array.from({ length: 200 }, () => sale(b)), 4),
    ]);
    const p = await product();
    assert.equal(p.stock, 600);
    assert.deepEqual(p.stockAt, { Shop: 800, Godown: -200 });
    const takes = [...takesA, ...takesB].flat();
    assert.equal(sum(takes.map((t) => t.q)), 400, 'every sale took its piece from a batch');
    // Earliest expiry first: the dated batches are used up, the undated one gives the rest.
    assert.deepEqual(await batchQty(), { p1_EARLY: 0, p1_LATE: 0, p1_NONE: 100 });
    for (const [id, qty] of BATCHES) {
      assert.equal(sum(takes.filter((t) => t.id === id).map((t) => t.q)), qty - (await batchQty())[id], id);
    }
  });

  it('keeps stock the sum of the places after a mix of sales, returns and transfers', async () => {
    const rnd = seededRandom(20251015);
    const start = await product();
    const expectAt = { ...start.stockAt };
    const startBatches = await batchQty();
    const bills = [];
    let returned = 0;
    const jobs = [];
    for (let i = 0; i < 240; i++) {
      const counter = i % 2 ? b : a;
      const place = PLACES[Math.floor(rnd() * PLACES.length)];
      const qty = Math.round((0.25 + rnd() * 3) * 4) / 4;
      const roll = rnd();
      if (roll < 0.5) {
        expectAt[place] = (expectAt[place] ?? 0) - qty;
        jobs.push(async () => {
          const takes = await counter.allocateBatches('p1', qty);
          await counter.moveStock('p1', -qty, place);
          bills.push({ takes, qty, place });
        });
      } else if (roll < 0.75) {
        // A return of part of a sale made earlier in this run (or a receipt into stock when none is there yet).
        expectAt[place] = (expectAt[place] ?? 0) + qty;
        jobs.push(async () => {
          const bill = bills[returned++];
          if (bill) {
            const back = Math.min(qty, bill.qty);
            bill.given = await counter.returnBatches(bill.takes, back);
          }
          await counter.moveStock('p1', qty, place);
        });
      } else {
        const to = PLACES[(PLACES.indexOf(place) + 1) % PLACES.length];
        expectAt[place] = (expectAt[place] ?? 0) - qty;
        expectAt[to] = (expectAt[to] ?? 0) + qty;
        jobs.push(async () => {
          await counter.moveStock('p1', -qty, place);
          await counter.moveStock('p1', qty, to);
        });
      }
    }
    await pool(jobs, 8);

    const p = await product();
    const round = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, Math.round(v * 100) / 100]));
    assert.deepEqual(round(p.stockAt), round(expectAt));
    assert.equal(p.stock, sum(Object.values(p.stockAt)));
    assert.equal(p.stock, sum(Object.values(expectAt)));

    const now = await batchQty();
    const moved = (id, key) => sum(bills.flatMap((x) => x[key] ?? []).filter((t) => t.id === id).map((t) => t.q));
    for (const id of Object.keys(startBatches)) {
      assert.equal(now[id], Math.round((startBatches[id] - moved(id, 'takes') + moved(id, 'given')) * 100) / 100, id);
      assert.ok(now[id] >= 0, `${id} never goes below 0`);
    }
    assert.ok(bills.some((x) => x.given?.length), 'some returns gave quantity back to batches');
  });
});
