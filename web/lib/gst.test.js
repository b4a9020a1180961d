import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { seededRandom } from './seeded-random.js';
import {
  calcBill, paidBy, payLabel, exchangeCredit, GST_RATES, STATES, GSTIN_RE, gstinState, stateLabel,
} from './gst.js';


// ---------------------------------------------------------------------------
// Reference calculation in fixed-scale integers. Inputs are whole numbers of
// small units: quantity in thousandths, rate and bill discount in paise,
// line discount and GST rate in hundredths of a percent. A line's value is
// then a whole number of nano-rupees (1e-9 rupee = 1e-7 paisa).

const NANO_PER_PAISA = 10n ** 7n;

/** floor(a / b) for BigInts, b > 0. */
const floorDiv = (a, b) => (a >= 0n ? a / b : -((-a + b - 1n) / b));
/** num/den nano-rupees → paise, halves toward +infinity. */
const nanoToPaise = (num, den) => floorDiv(2n * num + NANO_PER_PAISA * den, 2n * NANO_PER_PAISA * den);

function referenceBill(bill) {
  const { lines, bp, inclusive, interstate, roundOff, gstOn } = bill;
  const bases = lines.map((l) => {
    const dh = l.dh < 0 ? 0 : l.dh > 10000 ? 10000 : l.dh;
    return BigInt(l.qm) * BigInt(l.rp) * BigInt(10000 - dh);
  });
  const S = bases.reduce((a, b) => a + b, 0n);
  let D = BigInt(bp) * NANO_PER_PAISA;
  D = S > 0n ? (D < 0n ? 0n : D > S ? S : D) : 0n;
  const sum = { taxable: 0n, tax: 0n, cgst: 0n, sgst: 0n, igst: 0n };
  const out = lines.map((l, i) => {
    const gh = gstOn ? BigInt(l.gh) : 0n;
    const [num, den] = S > 0n ? [bases[i] * (S - D), S] : [bases[i], 1n];
    let taxable, tax;
    if (inclusive) {
      taxable = nanoToPaise(num * 10000n, den * (10000n + gh));
      tax = nanoToPaise(num, den) - taxable;
    } else {
      taxable = nanoToPaise(num, den);
      tax = floorDiv(2n * taxable * gh + 10000n, 20000n);
    }
    const cgst = interstate ? 0n : tax % 2n === 0n ? tax / 2n : (tax + 1n) / 2n;
    const sgst = interstate ? 0n : tax - cgst;
    const igst = interstate ? tax : 0n;
    const line = { taxable, tax, cgst, sgst, igst, total: taxable + tax };
    for (const k in sum) sum[k] += line[k];
    return line;
  });
  const preRound = sum.taxable + sum.tax;
  const total = roundOff ? floorDiv(preRound + 50n, 100n) * 100n : preRound;
  return {
    lines: out, ...sum, preRound, total, roundOff: total - preRound,
    gross: nanoToPaise(S, 1n), billDisc: nanoToPaise(D, 1n),
  };
}

const RATE_HUNDREDTHS = [0, 25, 300, 500, 1200, 1800, 2800, 4000];

function randomBill(rand) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const int = (lo, hi) => lo + Math.floor(rand() * (hi - lo + 1));
  const lines = [];
  for (let n = int(1, 8); n > 0; n--) {
    const kind = rand();
    lines.push({
      qm: kind < 0.6 ? int(1, 24) * 1000 : kind < 0.95 ? int(1, 5000) : 0,
      rp: rand() < 0.2 ? int(1, 200) : int(1, 500000),
      dh: rand() < 0.6 ? 0 : rand() < 0.85 ? int(0, 10000) : pick([12000, -500, 10000]),
      gh: pick(RATE_HUNDREDTHS),
    });
  }
  const roughTotal = lines.reduce((s, l) => s + (l.qm * l.rp) / 1000, 0);
  const discKind = rand();
  const bp = discKind < 0.5 ? 0 : discKind < 0.9 ? int(0, Math.floor(roughTotal * 0.3)) : int(0, Math.floor(roughTotal * 2) + 1);
  return {
    lines, bp, inclusive: rand() < 0.5, interstate: rand() < 0.3, roundOff: rand() < 0.5, gstOn: rand() < 0.9,
  };
}

/** The same bill as the screens hand it over: rupees, percents, some as typed text. */
function asInput(bill, rand) {
  const text = (v) => (rand() < 0.2 ? String(v) : v);
  return {
    lines: bill.lines.map((l) => ({
      name: 'item', qty: text(l.qm / 1000), rate: text(l.rp / 100), disc: text(l.dh / 100), gst: l.gh / 100,
    })),
    options: {
      inclusive: bill.inclusive, interstate: bill.interstate, roundOff: bill.roundOff, gstOn: bill.gstOn,
      billDisc: text(bill.bp / 100),
    },
  };
}

const rupees = (paise) => Number(paise) / 100;
const toPaise = (x) => Math.round(x * 100);

describe('calcBill', () => {
  it('matches the integer reference to the paisa on generated bills', () => {
    const seed = 20250401;
    const rand = seededRandom(seed);
    for (let i = 0; i < 2000; i++) {
      const bill = randomBill(rand);
      const { lines, options } = asInput(bill, rand);
      const got = calcBill(lines, options);
      const want = referenceBill(bill);
      const where = `seed ${seed}, bill ${i}: ${JSON.stringify(bill)}`;
      for (const k of ['gross', 'billDisc', 'taxable', 'tax', 'cgst', 'sgst', 'igst', 'preRound', 'roundOff', 'total']) {
        assert.equal(got[k], rupees(want[k]), `${k} of ${where}`);
      }
      want.lines.forEach((w, j) => {
        for (const k of ['taxable', 'tax', 'cgst', 'sgst', 'igst', 'total']) {
          assert.equal(got.lines[j][k], rupees(w[k]), `line ${j} ${k} of ${where}`);
        }
        const line = got.lines[j];
        assert.equal(toPaise(line.cgst) + toPaise(line.sgst) + toPaise(line.igst), toPaise(line.tax), where);
      });
      assert.equal(toPaise(got.cgst) + toPaise(got.sgst) + toPaise(got.igst), toPaise(got.tax), where);
      // The per-rate sums add up to the bill.
      const groups = Object.values(got.byRate);
      for (const k of ['taxable', 'cgst', 'sgst', 'igst']) {
        assert.equal(groups.reduce((s, g) => s + toPaise(g[k]), 0), toPaise(got[k]), `byRate ${k} of ${where}`);
      }
    }
  });

  it('gives the worked examples', () => {
    const cases = [
      {
        what: '1 × 100 at 18 %, prices include GST',
        lines: [{ qty: 1, rate: 100, gst: 18 }], opts: { inclusive: true },
        want: { taxable: 84.75, tax: 15.25, cgst: 7.63, sgst: 7.62, total: 100 },
      },
      {
        what: '1 × 100 at 18 %, prices exclude GST',
        lines: [{ qty: 1, rate: 100, gst: 18 }], opts: {},
        want: { taxable: 100, tax: 18, cgst: 9, sgst: 9, total: 118 },
      },
      {
        what: 'interstate',
        lines: [{ qty: 1, rate: 100, gst: 18 }], opts: { interstate: true },
        want: { tax: 18, cgst: 0, sgst: 0, igst: 18, total: 118 },
      },
      {
        what: 'tax of 4.27: CGST takes the half paisa',
        lines: [{ qty: 1, rate: 85.4, gst: 5 }], opts: {},
        want: { taxable: 85.4, tax: 4.27, cgst: 2.14, sgst: 2.13 },
      },
      {
        what: 'bill discount larger than the lines',
        lines: [{ qty: 2, rate: 50, gst: 18 }], opts: { billDisc: 500 },
        want: { gross: 100, billDisc: 100, taxable: 0, tax: 0, total: 0 },
      },
      {
        what: 'round-off up from 99.50',
        lines: [{ qty: 1, rate: 99.5, gst: 0 }], opts: { roundOff: true },
        want: { preRound: 99.5, total: 100, roundOff: 0.5 },
      },
      {
        what: 'round-off down from 99.49',
        lines: [{ qty: 1, rate: 99.49, gst: 0 }], opts: { roundOff: true },
        want: { preRound: 99.49, total: 99, roundOff: -0.49 },
      },
      {
        what: 'GST off',
        lines: [{ qty: 1, rate: 100, gst: 18 }], opts: { gstOn: false, inclusive: true },
        want: { taxable: 100, tax: 0, total: 100 },
      },
      {
        what: 'no lines',
        lines: [], opts: { billDisc: 10, roundOff: true },
        want: { gross: 0, billDisc: 0, taxable: 0, tax: 0, total: 0, roundOff: 0 },
      },
    ];
    for (const { what, lines, opts, want } of cases) {
      const got = calcBill(lines, opts);
      for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${what}: ${k}`);
    }
  });

  it('spreads the bill discount over GST-free lines too', () => {
    const got = calcBill([{ qty: 1, rate: 60, gst: 0 }, { qty: 1, rate: 40, gst: 18 }], { billDisc: 10 });
    assert.deepEqual(got.lines.map((l) => [l.taxable, l.tax]), [[54, 0], [36, 6.48]]);
    assert.deepEqual(got.byRate, {
      0: { rate: 0, taxable: 54, cgst: 0, sgst: 0, igst: 0 },
      18: { rate: 18, taxable: 36, cgst: 3.24, sgst: 3.24, igst: 0 },
    });
  });

  it('cleans line values and keeps the other line fields', () => {
    const lines = [
      { pid: 'p1', name: 'Soap', qty: '2', rate: '1,250.50', disc: 120, gst: 18 },
      { pid: 'p2', name: 'Salt', qty: 'abc', rate: 10, disc: -5, gst: 5 },
      null,
    ];
    const got = calcBill(lines, { gstOn: true });
    assert.deepEqual(
      got.lines.map((l) => [l.pid, l.name, l.qty, l.rate, l.disc, l.gst, l.total]),
      [['p1', 'Soap', 2, 1250.5, 100, 18, 0], ['p2', 'Salt', 0, 10, 0, 5, 0], [undefined, undefined, 0, 0, 0, 0, 0]],
    );
    assert.equal(lines[0].qty, '2', 'input lines are not changed');
  });

  it('returns a zero bill for missing input', () => {
    for (const bad of [undefined, null, 'x', {}]) {
      const got = calcBill(bad, null);
      assert.equal(got.total, 0);
      assert.deepEqual(got.lines, []);
    }
  });
});

describe('GST vocabularies', () => {
  it('has the rates and state codes', () => {
    assert.deepEqual([...GST_RATES], [0, 0.25, 3, 5, 12, 18, 28, 40]);
    assert.equal(Object.keys(STATES).length, 37);
    assert.equal(STATES['25'], undefined);
    assert.equal(stateLabel('24'), '24 · Gujarat');
  });

  it('matches GSTINs and finds their state', () => {
    const cases = [
      ['24AAACB1234C1Z5', true, '24'], ['27ABCDE1234F2ZK', true, '27'], ['24aaacb1234c1z5', false, '24'],
      ['24AAACB1234C0Z5', false, '24'], ['24AAACB1234C1Y5', false, '24'], ['25AAACB1234C1Z5', true, null],
      ['24AAACB1234C1Z', false, '24'], ['', false, null],
    ];
    for (const [gstin, ok, state] of cases) {
      assert.equal(GSTIN_RE.test(gstin), ok, gstin);
      assert.equal(gstinState(gstin), state, gstin);
    }
  });
});

describe('payments of a bill', () => {
  it('paidBy splits the money received by mode', () => {
    const cases = [
      [{ payMode: 'Credit', paid: 200 }, [['Cash', 200]]],
      [{ payMode: 'UPI', paid: 500 }, [['UPI', 500]]],
      [{ payMode: '', paid: '50' }, [['Cash', 50]]],
      [{ payMode: 'Cash', paid: 0 }, []],
      [{ payMode: 'Credit', paid: -5 }, []],
      [{ payMode: 'Split', paid: 1000, splits: [{ mode: 'Cash', amt: 600 }, { mode: 'UPI', amt: 400 }, { mode: 'Card', amt: 0 }] },
        [['Cash', 600], ['UPI', 400]]],
      [{ payMode: 'Split', paid: 300, splits: [{ mode: 'Credit', amt: 100 }, { amt: 200.005 }] }, [['Cash', 100], ['Cash', 200.01]]],
      [{ payMode: 'Split', paid: 300, splits: [{ mode: 'UPI', amt: 0 }] }, [['Cash', 300]]],
      [null, []],
    ];
    for (const [bill, want] of cases) assert.deepEqual(paidBy(bill), want, JSON.stringify(bill));
  });

  it('payLabel prints the payment', () => {
    const cases = [
      [{ payMode: 'UPI' }, 'UPI'],
      [{ payMode: 'Split', splits: [{ mode: 'Cash', amt: 1200 }, { mode: 'UPI', amt: 400 }], due: 0 }, 'Cash 1,200.00 + UPI 400.00'],
      [{ payMode: 'Split', splits: [{ mode: 'Card', amt: 100 }], due: 50 }, 'Card 100.00 + Credit'],
      [{ payMode: 'Cash', exchange: { cn: 'CN/25-26/0003', amt: 100 } }, 'exchange CN/25-26/0003 · Cash'],
    ];
    for (const [bill, want] of cases) assert.equal(payLabel(bill), want);
  });

  it('exchangeCredit is the smaller of the note and the total', () => {
    assert.equal(exchangeCredit({ exchange: { amt: 500 } }, { total: 420 }), 420);
    assert.equal(exchangeCredit({ exchange: { amt: 150.005 } }, { total: 420 }), 150.01);
    assert.equal(exchangeCredit({ exchange: { amt: 500 }, total: 300 }), 300);
    assert.equal(exchangeCredit({}, { total: 420 }), 0);
  });
});
