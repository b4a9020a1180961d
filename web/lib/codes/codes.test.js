import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { seededRandom } from '../seeded-random.js';
import { readQr, readLinear } from '../../../tests/js/read-codes.js';
import { code128, code128Values, CODE128_BAD } from './code128.js';
import { ean13, ean13Valid, eanCheck, EAN13_BAD } from './ean13.js';
import { qr, byteCapacity, QR_TOO_LONG } from './qr.js';
import { linearSVG, qrSVG } from './svg.js';
import { upiLink } from './upi.js';

const sum = (a) => a.reduce((x, y) => x + y, 0);

/** Printable ASCII text of n characters. */
function asciiText(n, rand) {
  let s = '';
  while (s.length < n) s += String.fromCharCode(32 + Math.floor(rand() * 95));
  return s;
}

describe('code128', () => {
  it('starts in set C with three pairs for 123456', () => {
    assert.deepEqual(code128Values('123456').slice(0, 4), [105, 12, 34, 56]);
  });

  it('keeps AB12 in set B', () => {
    assert.deepEqual(code128Values('AB12').slice(0, 5), [104, 33, 34, 17, 18]);
  });

  it('switches AB123456 to C after AB', () => {
    assert.deepEqual(code128Values('AB123456').slice(0, 7), [104, 33, 34, 99, 12, 34, 56]);
  });

  it('writes the first digit of an odd run in B', () => {
    assert.deepEqual(code128Values('A1234567').slice(0, 7), [104, 33, 17, 99, 23, 45, 67]);
  });

  it('leaves C for B when fewer than two digits follow', () => {
    assert.deepEqual(code128Values('12345A').slice(0, 6), [105, 12, 34, 100, 21, 33]);
  });

  it('adds the weighted check value', () => {
    const v = code128Values('AB12');
    const check = (104 + 33 * 1 + 34 * 2 + 17 * 3 + 18 * 4) % 103;
    assert.equal(v.at(-1), check);
  });

  it('gives 11 modules per symbol and 13 for the stop', () => {
    const w = code128('Hello-128');
    const symbols = code128Values('Hello-128').length;
    assert.equal(sum(w), symbols * 11 + 13);
    assert.equal(w.length, symbols * 6 + 7);
  });

  it('refuses empty text and characters outside 32-126', () => {
    for (const bad of ['', 'naïve', 'tab\there', 'दूध', '\x7f']) assert.throws(() => code128(bad), { message: CODE128_BAD });
  });

  it('reads back with an independent decoder in every form', () => {
    const rand = seededRandom(128);
    const cases = ['123456', 'AB12', 'AB123456', 'A1234567', '12345A', '1234', '12345', 'X', '8901719110016',
      'SKU-00042', 'Rs 1,250.50 / kg', ' !"#$%&\'()*+,-./:;<=>?@[\\]^_`{|}~', '0000abc0000', 'ab123456cd78',
      ...Array.from({ length: 30 }, (_, i) => asciiText(1 + (i % 25), rand)),
      ...Array.from({ length: 20 }, () => String(Math.floor(rand() * 1e12)) + (rand() < 0.5 ? 'X' : '') + String(Math.floor(rand() * 1e5)))];
    for (const text of cases) assert.equal(readLinear(code128(text), 'code128'), text, JSON.stringify(text));
  });
});

describe('ean13', () => {
  it('gives 890171911001 the check digit 6', () => {
    assert.equal(eanCheck('890171911001'), '6');
    assert.equal(ean13('890171911001').code, '8901719110016');
  });

  it('tests the check digit of 13 digits', () => {
    assert.ok(ean13Valid('8901719110016'));
    assert.ok(!ean13Valid('8901719110017'));
    assert.ok(!ean13Valid('890171911001'));
    assert.throws(() => ean13('8901719110017'), { message: EAN13_BAD });
    assert.throws(() => ean13('12345'), { message: EAN13_BAD });
    assert.throws(() => ean13('89017191100a'), { message: EAN13_BAD });
  });

  it('is 95 modules: guards, six L/G digits, six R digits', () => {
    const { bits, widths } = ean13('4006381333931');
    assert.equal(bits.length, 95);
    assert.equal(sum(widths), 95);
    assert.equal(bits.slice(0, 3), '101');
    assert.equal(bits.slice(45, 50), '01010');
    assert.equal(bits.slice(92), '101');
  });

  it('reads back for every first digit, from 12 or 13 digits', () => {
    const rand = seededRandom(13);
    for (let first = 0; first <= 9; first++) {
      for (let k = 0; k < 5; k++) {
        let d12 = String(first);
        while (d12.length < 12) d12 += Math.floor(rand() * 10);
        const full = d12 + eanCheck(d12);
        assert.equal(readLinear(ean13(d12).widths, 'ean13'), full);
        assert.equal(readLinear(ean13(full).widths, 'ean13'), full);
      }
    }
    assert.equal(readLinear(ean13('200000000001').widths, 'ean13'), '2000000000015');
  });
});

describe('qr', () => {
  it('puts a 20-character UPI link at level M in version 2 or smaller', () => {
    const link = 'upi://pay?pa=ab@upi1';
    assert.equal(link.length, 20);
    assert.ok(qr(link, 'M').version <= 2);
  });

  it('refuses 3,000 bytes at level H', () => {
    assert.throws(() => qr('x'.repeat(3000), 'H'), { message: QR_TOO_LONG });
  });

  it('takes M when no level is given and counts UTF-8 bytes', () => {
    assert.equal(qr('abc').level, 'M');
    assert.equal(byteCapacity(1, 'M'), 14);
    assert.equal(qr('x'.repeat(14)).version, 1);
    assert.equal(qr('x'.repeat(15)).version, 2);
    assert.equal(qr('दूध'.repeat(2)).version, 2); // 18 bytes
  });

  it('holds the largest byte capacities of version 40', () => {
    assert.deepEqual(['L', 'M', 'Q', 'H'].map((l) => byteCapacity(40, l)), [2953, 2331, 1663, 1273]);
  });

  it('reads back at every version and level, filled to capacity', () => {
    const rand = seededRandom(18004);
    for (const level of ['L', 'M', 'Q', 'H']) {
      for (let ver = 1; ver <= 40; ver++) {
        const text = asciiText(byteCapacity(ver, level), rand);
        const code = qr(text, level);
        assert.equal(code.version, ver, `${level}${ver}`);
        assert.equal(code.size, 17 + 4 * ver);
        assert.equal(readQr(code.modules, { scale: 2 }), text, `${level} version ${ver}`);
      }
    }
  });

  it('reads back a UPI link, an address and 1,000 bytes at each level', () => {
    const rand = seededRandom(1000);
    const texts = [
      upiLink({ pa: 'kirana@okaxis', pn: 'Shree Ram & Sons किराना', am: 250.5, tn: 'INV/25-26/0007' }),
      'http://192.168.1.20:8770/',
      asciiText(1000, rand),
      'नमस्ते ગુજરાત '.repeat(40).slice(0, 300),
    ];
    for (const level of ['L', 'M', 'Q', 'H']) {
      for (const text of texts) assert.equal(readQr(qr(text, level).modules), text, `${level}: ${text.slice(0, 30)}`);
    }
  });

  it('reads back with every mask', () => {
    // Texts chosen at random land on different masks; collect all eight.
    const rand = seededRandom(8);
    const seen = new Set();
    for (let i = 0; i < 400 && seen.size < 8; i++) {
      const text = asciiText(5 + Math.floor(rand() * 60), rand);
      const code = qr(text, 'LMQH'[i % 4]);
      if (seen.has(code.mask)) continue;
      seen.add(code.mask);
      assert.equal(readQr(code.modules), text);
    }
    assert.equal(seen.size, 8);
  });
});

describe('svg drawings', () => {
  it('draws a linear code with its quiet zones, one rect per bar', () => {
    const w = code128('AB12');
    const svg = String(linearSVG(w));
    assert.match(svg, new RegExp(`viewBox="0 0 ${sum(w) + 20} 60"`));
    assert.equal(svg.match(/<rect /g).length, Math.ceil(w.length / 2));
    assert.match(svg, /preserveAspectRatio="none"/);
    assert.match(svg, /shape-rendering="crispEdges"/);
    assert.match(String(linearSVG(ean13('890171911001').widths, { quiet: 9 })), /viewBox="0 0 113 60"/);
  });

  it('draws a QR code as a white square and one path', () => {
    const code = qr('hello');
    const svg = String(qrSVG(code, { quiet: 2 }));
    assert.match(svg, /viewBox="0 0 25 25"/);
    assert.match(svg, /<rect width="25" height="25" fill="#fff"\/>/);
    assert.equal(svg.match(/<path /g).length, 1);
    assert.match(String(qrSVG(code)), /viewBox="0 0 29 29"/);
  });

  it('the path covers exactly the dark modules', () => {
    const code = qr('paint me');
    const d = /d="([^"]+)"/.exec(String(qrSVG(code, { quiet: 0 })))[1];
    const dark = code.modules.map((row) => row.map(() => false));
    for (const [, x, y, n] of d.matchAll(/M(\d+) (\d+)h(\d+)v1h-\d+z/g)) {
      for (let i = 0; i < Number(n); i++) dark[Number(y)][Number(x) + i] = true;
    }
    assert.deepEqual(dark, code.modules);
  });
});

describe('upiLink', () => {
  it('writes the deep-link format with percent-encoded values', () => {
    assert.equal(upiLink({ pa: 'shop@okaxis', pn: 'A & B Stores', am: 250.5, tn: 'INV/25-26/0007' }),
      'upi://pay?pa=shop%40okaxis&pn=A%20%26%20B%20Stores&am=250.50&cu=INR&tn=INV%2F25-26%2F0007');
    assert.equal(upiLink({ pa: 'x@y', pn: 'N' }), 'upi://pay?pa=x%40y&pn=N&cu=INR');
  });

  it('brings a shop name with &, spaces and Hindi letters back through the QR', () => {
    for (const pn of ['Sharma & Sons', 'श्री गणेश किराना & जनरल स्टोर', 'a=b&c=d?e#f+g', 'ગાંધી સ્ટોર્સ']) {
      const link = upiLink({ pa: 'shop@okicici', pn, am: 1234.5, tn: 'INV/25-26/0001' });
      const read = readQr(qr(link, 'M').modules);
      assert.equal(read, link);
      const params = new URLSearchParams(read.slice(read.indexOf('?') + 1));
      assert.equal(params.get('pn'), pn);
      assert.equal(params.get('pa'), 'shop@okicici');
      assert.equal(params.get('am'), '1234.50');
      assert.equal(params.get('cu'), 'INR');
      assert.equal(params.get('tn'), 'INV/25-26/0001');
      assert.ok(read.startsWith('upi://pay?pa='));
    }
  });
});
