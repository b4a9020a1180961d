// A receipt printer stand-in for the browser tests, and a reader of the
// ESC/POS it receives. The stand-in listens on 127.0.0.1 at a port of its
// own and keeps the bytes of each connection; the program reaches it as
// the network printer `ip:127.0.0.1:<port>`.

import { createServer } from 'node:net';
import { sleep } from './helpers.js';

/** A receipt printer stand-in: `jobs` holds the bytes of each connection, oldest first. */
export async function receiptPrinter() {
  /** @type {Buffer[]} */
  const jobs = [];
  const srv = createServer((sock) => {
    const parts = [];
    sock.on('data', (d) => parts.push(d));
    sock.on('end', () => jobs.push(Buffer.concat(parts)));
  });
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  return {
    jobs,
    name: `ip:127.0.0.1:${srv.address().port}`,
    /** Resolves with job number `n` (0 is the first) once it has arrived whole. */
    async job(n, ms = 30_000) {
      const end = Date.now() + ms;
      while (!jobs[n]) {
        if (Date.now() > end) throw new Error(`timed out waiting for receipt job ${n + 1}`);
        await sleep(50);
      }
      return jobs[n];
    },
    close: () => srv.close(),
  };
}

/**
 * Reads an ESC/POS stream of the commands the program sends: ESC @ (init),
 * ESC p (drawer), GS v 0 raster bands, ESC d (feed), GS V (cut). Anything
 * else throws, so stray bytes fail the test. The bands are joined into one
 * image of `width` × `height` dots; `dark` counts its black dots.
 * @param {Buffer} bytes
 */
export function decodeEscpos(bytes) {
  const commands = [];
  const rows = [];
  let rowBytes = 0;
  let i = 0;
  const need = (n, what) => {
    if (i + n > bytes.length) throw new Error(`${what} cut short at byte ${i}`);
  };
  while (i < bytes.length) {
    const [a, b, c] = [bytes[i], bytes[i + 1], bytes[i + 2]];
    if (a === 0x1b && b === 0x40) {
      commands.push('init');
      i += 2;
    } else if (a === 0x1b && b === 0x70) {
      need(5, 'ESC p');
      commands.push('drawer');
      i += 5;
    } else if (a === 0x1b && b === 0x64) {
      need(3, 'ESC d');
      commands.push('feed');
      i += 3;
    } else if (a === 0x1d && b === 0x56) {
      // GS V m, or GS V 65/66 n with a feed before the cut.
      const n = c === 65 || c === 66 ? 4 : 3;
      need(n, 'GS V');
      commands.push('cut');
      i += n;
    } else if (a === 0x1d && b === 0x76 && c === 0x30) {
      need(8, 'GS v 0');
      const x = bytes.readUInt16LE(i + 4);
      const y = bytes.readUInt16LE(i + 6);
      if (rowBytes && x !== rowBytes) throw new Error(`raster bands of ${rowBytes} and ${x} bytes a row`);
      rowBytes = x;
      i += 8;
      need(x * y, 'raster data');
      for (let r = 0; r < y; r++, i += x) rows.push(bytes.subarray(i, i + x));
      if (commands.at(-1) !== 'raster') commands.push('raster');
    } else {
      throw new Error(`unknown ESC/POS byte 0x${a.toString(16)} at ${i}`);
    }
  }
  let dark = 0;
  for (const row of rows) for (const byte of row) for (let v = byte; v; v &= v - 1) dark++;
  return { commands, width: rowBytes * 8, height: rows.length, dark };
}
