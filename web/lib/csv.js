// CSV writing and reading shared by every export and import.

const NEEDS_QUOTES = /[",\r\n]/;

function cell(v) {
  const text = v == null ? '' : String(v);
  return NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/**
 * Rows of cells as CSV text: cells joined by commas, rows by CR LF, no
 * byte-order mark. A cell holding a double quote, a comma, a carriage
 * return or a line feed is wrapped in double quotes with inner quotes
 * doubled; null and undefined are empty cells.
 * @param {Array<Array<unknown>>} rows
 * @returns {string}
 */
export function toCsv(rows) {
  return (Array.isArray(rows) ? rows : [])
    .map((row) => (Array.isArray(row) ? row : [row]).map(cell).join(','))
    .join('\r\n');
}

/**
 * Reads CSV text: quoted cells may hold commas, doubled quotes and line
 * breaks; rows end at LF, CR or CR LF; a last row without a line end is
 * kept; rows whose cells are all blank after trimming are dropped, and a
 * leading byte-order mark is skipped. Cells are not trimmed.
 * @param {unknown} text
 * @returns {string[][]}
 */
export function parseCsv(text) {
  const s = String(text ?? '').replace(/^\uFEFF/, '');
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  const endRow = () => {
    row.push(field);
    if (row.some((c) => c.trim() !== '')) rows.push(row);
    row = [];
    field = '';
  };
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (quoted) {
      if (ch !== '"') field += ch;
      else if (s[i + 1] === '"') {
        field += '"';
        i++;
      } else quoted = false;
    } else if (ch === '"' && field === '') quoted = true;
    else if (ch === ',') {
      row.push(field);
      field = '';
    } else if (ch === '\n' || ch === '\r') {
      if (ch === '\r' && s[i + 1] === '\n') i++;
      endRow();
    } else field += ch;
  }
  if (field !== '' || row.length || quoted) endRow();
  return rows;
}
