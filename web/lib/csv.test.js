import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { seededRandom } from './seeded-random.js';
import { toCsv, parseCsv } from './csv.js';


describe('toCsv', () => {
  it('quotes only cells that need it', () => {
    const rows = [
      ['Item', 'Rate', 'Note'],
      ['Soap, 100g', 45.5, 'say "hi"'],
      ['Line\nbreak', 'Carriage\rreturn', null],
      [undefined, 0, false],
    ];
    assert.equal(
      toCsv(rows),
      'Item,Rate,Note\r\n"Soap, 100g",45.5,"say ""hi"""\r\n"Line\nbreak","Carriage\rreturn",\r\n,0,false',
    );
    assert.equal(toCsv([]), '');
    assert.ok(!toCsv([['ग']]).startsWith('\uFEFF'));
  });
});

describe('parseCsv', () => {
  it('reads the format', () => {
    const cases = [
      ['a,b\nc,d', [['a', 'b'], ['c', 'd']]],
      ['a,b\r\nc,d\r\n', [['a', 'b'], ['c', 'd']]],
      ['a,b\rc,d', [['a', 'b'], ['c', 'd']]],
      ['a,,\n , \n\n,\nb', [['a', '', ''], ['b']]],
      ['"x,y","he said ""no""","two\r\nlines"', [['x,y', 'he said "no"', 'two\r\nlines']]],
      ['\uFEFFName,Phone\nRavi, 98\n', [['Name', 'Phone'], ['Ravi', ' 98']]],
      ['5" pipe,ok', [['5" pipe', 'ok']]],
      ['"open quote never closed', [['open quote never closed']]],
      ['', []],
    ];
    for (const [text, want] of cases) assert.deepEqual(parseCsv(text), want, JSON.stringify(text));
    assert.deepEqual(parseCsv(null), []);
  });

  it('gives back what toCsv wrote', () => {
    const rows = [
      ['नमस्ते, दुकान', 'ગુજરાતી "ભાષા"', '₹1,23,456.50'],
      ['a\r\nb', 'c\rd', 'e\nf'],
      ['', '  padded  ', '""'],
      ['only', '', ''],
    ];
    assert.deepEqual(parseCsv(toCsv(rows)), rows);
  });

  it('round-trips generated rows', () => {
    const rand = seededRandom(42);
    const alphabet = ['a', 'Z', '9', ',', '"', '\n', '\r', ' ', 'क', '₹', '.', '\t'];
    for (let i = 0; i < 300; i++) {
      const width = 1 + Math.floor(rand() * 5);
      const rows = [];
      for (let r = Math.floor(rand() * 6); r > 0; r--) {
        const row = [];
        for (let c = 0; c < width; c++) {
          let s = '';
          for (let n = Math.floor(rand() * 8); n > 0; n--) s += alphabet[Math.floor(rand() * alphabet.length)];
          row.push(s);
        }
        // Rows of blank cells are dropped by design; keep one visible character.
        if (row.every((cell) => cell.trim() === '')) row[0] += 'x';
        rows.push(row);
      }
      assert.deepEqual(parseCsv(toCsv(rows)), rows, JSON.stringify(rows));
    }
  });
});
