// Sealing for links to documents: the content is encrypted in the browser
// with a fresh key that only the link carries (after "#"), so the server
// that stores the blob cannot read it.

/** Associated data of every sealed link blob: product, purpose, version. */
export const LINK_LABEL = 'vantorel/link/v1';

/** Base64url without padding. */
export function b64url(bytes) {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** Bytes of base64url text. */
export function fromB64url(text) {
  const s = atob(String(text).replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
}

async function pipe(bytes, stream) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}

/** Whether this browser can seal links. */
export function canSeal(c = globalThis.crypto) {
  return !!c?.subtle && typeof c.getRandomValues === 'function';
}

/**
 * Seals a value: JSON as UTF-8, gzip when the browser can, AES-256-GCM with
 * a new key and nonce. The blob is a flag byte (1 = compressed), the 12-byte
 * nonce and the ciphertext with its tag.
 * @param {unknown} value
 * @returns {Promise<{blob: string, key: string}>} both base64url without padding
 * @throws {Error} "This browser cannot make bill links"
 */
export async function seal(value, c = globalThis.crypto) {
  if (!canSeal(c)) throw new Error('This browser cannot make bill links');
  let data = new TextEncoder().encode(JSON.stringify(value));
  let flag = 0;
  if (typeof CompressionStream === 'function') {
    data = await pipe(data, new CompressionStream('gzip'));
    flag = 1;
  }
  const keyBytes = c.getRandomValues(new Uint8Array(32));
  const nonce = c.getRandomValues(new Uint8Array(12));
  const key = await c.subtle.importKey('raw', keyBytes, 'AES-GCM', false, ['encrypt']);
  const sealed = new Uint8Array(await c.subtle.encrypt(
    { name: 'AES-GCM', iv: nonce, additionalData: new TextEncoder().encode(LINK_LABEL) }, key, data));
  const blob = new Uint8Array(1 + 12 + sealed.length);
  blob[0] = flag;
  blob.set(nonce, 1);
  blob.set(sealed, 13);
  return { blob: b64url(blob), key: b64url(keyBytes) };
}

/** Opens a sealed blob with its key (what the public bill page does). */
export async function unseal(blob, keyText, c = globalThis.crypto) {
  const bytes = fromB64url(blob);
  const key = await c.subtle.importKey('raw', fromB64url(keyText), 'AES-GCM', false, ['decrypt']);
  let data = new Uint8Array(await c.subtle.decrypt(
    { name: 'AES-GCM', iv: bytes.slice(1, 13), additionalData: new TextEncoder().encode(LINK_LABEL) }, key, bytes.slice(13)));
  if (bytes[0] === 1) data = await pipe(data, new DecompressionStream('gzip'));
  return JSON.parse(new TextDecoder().decode(data));
}
