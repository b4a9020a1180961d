// SVG drawings of linear codes and QR codes.
import { html } from '../html.js';

/**
 * A linear code: one rectangle per bar, stretched to the box it is put in.
 * @param {number[]} widths module widths, bar first
 * @param {{height?: number, quiet?: number, color?: string}} [opts] quiet zone in modules (10; 9 for EAN-13 labels)
 */
export function linearSVG(widths, { height = 60, quiet = 10, color = '#000' } = {}) {
  let x = quiet;
  const bars = [];
  widths.forEach((w, i) => {
    if (i % 2 === 0) bars.push(html`<rect x="${x}" y="0" width="${w}" height="${height}"/>`);
    x += w;
  });
  const width = x + quiet;
  return html`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" preserveAspectRatio="none" shape-rendering="crispEdges" class="code-linear"><g fill="${color}">${bars}</g></svg>`;
}

/**
 * A QR code: a white square with one path of the dark modules.
 * @param {{size: number, modules: boolean[][]}} code from `qr`
 * @param {{quiet?: number, color?: string}} [opts] quiet zone in modules (4; 2 on labels, bills and screens)
 */
export function qrSVG(code, { quiet = 4, color = '#000' } = {}) {
  const side = code.size + 2 * quiet;
  let d = '';
  code.modules.forEach((row, y) => {
    for (let x = 0; x < row.length; x++) {
      if (!row[x]) continue;
      let run = 1;
      while (x + run < row.length && row[x + run]) run++;
      d += `M${x + quiet} ${y + quiet}h${run}v1h-${run}z`;
      x += run - 1;
    }
  });
  return html`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${side} ${side}" shape-rendering="crispEdges" class="code-qr"><rect width="${side}" height="${side}" fill="#fff"/><path d="${d}" fill="${color}"/></svg>`;
}
