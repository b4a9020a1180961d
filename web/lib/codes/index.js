// Barcode and QR encoders and their drawings, for bills, labels and screens.
export { code128, code128Fits, CODE128_BAD } from './code128.js';
export { ean13, ean13Valid, eanCheck, EAN13_BAD } from './ean13.js';
export { qr, QR_TOO_LONG } from './qr.js';
export { linearSVG, qrSVG } from './svg.js';
export { upiLink } from './upi.js';
