// Offering data to the user as a downloaded file. Touches the page only when
// called, never on import, so exports can be built and tested under node.

const TYPES = {
  csv: 'text/csv;charset=utf-8',
  json: 'application/json',
  xml: 'application/xml',
  txt: 'text/plain;charset=utf-8',
  html: 'text/html;charset=utf-8',
  pdf: 'application/pdf',
  png: 'image/png',
  xls: 'application/vnd.ms-excel',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
};

/** The content type of a file name's extension; binary when unknown. */
export function fileType(name) {
  const ext = /\.([a-z0-9]+)$/i.exec(String(name ?? ''))?.[1]?.toLowerCase();
  return (ext && TYPES[ext]) || 'application/octet-stream';
}

/**
 * @typedef {object} SaveFileHost
 * @property {(file: {name: string, blob: Blob}) => Promise<unknown>} [download]
 *   the hosting page's download capability (hosted-store mode). It resolves
 *   when saved and rejects with an error whose `code` is "cancelled" (the user
 *   refused) or "pending" (an earlier download still waits for confirmation).
 * @property {object} [doc] the page's document; the global one by default
 */

/**
 * Offers `data` as a file called `name`. Resolves to the message the screen
 * should show: "Saved <name>" (host), "Download cancelled", "A download is
 * already waiting for you to confirm", "Downloads are not available here",
 * or null when the browser itself took the download.
 * @param {string} name
 * @param {Blob|string|ArrayBuffer|Uint8Array} data
 * @param {SaveFileHost} [host]
 * @returns {Promise<string|null>}
 */
export async function saveFile(name, data, host = {}) {
  const blob = typeof Blob !== 'undefined' && data instanceof Blob ? data : makeBlob(data, fileType(name));
  if (!blob) return 'Downloads are not available here';
  if (typeof host.download === 'function') {
    try {
      await host.download({ name, blob });
      return `Saved ${name}`;
    } catch (err) {
      if (err?.code === 'cancelled') return 'Download cancelled';
      if (err?.code === 'pending') return 'A download is already waiting for you to confirm';
      // Any other refusal of the host: try the browser's own download below.
    }
  }
  return browserDownload(name, blob, host.doc ?? globalThis.document) ? null : 'Downloads are not available here';
}

function makeBlob(data, type) {
  if (typeof Blob === 'undefined') return null;
  return new Blob([data ?? ''], { type });
}

function browserDownload(name, blob, doc) {
  const URLs = globalThis.URL;
  if (!doc?.createElement || !doc.body || typeof URLs?.createObjectURL !== 'function') return false;
  try {
    const href = URLs.createObjectURL(blob);
    const a = doc.createElement('a');
    a.href = href;
    a.download = name;
    a.rel = 'noopener';
    a.style.display = 'none';
    doc.body.appendChild(a);
    a.click();
    a.remove();
    // Some browsers start reading the address after click() returns.
    setTimeout(() => URLs.revokeObjectURL(href), 1000);
    return true;
  } catch {
    return false;
  }
}
