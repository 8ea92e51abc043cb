// Small element builders for the renderers.

export function el<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string, doc: Document = document): HTMLElementTagNameMap[K] {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  return node;
}

const utf8 = new TextDecoder('utf-8');

/** The bytes as UTF-8 text (malformed sequences replaced, a byte-order mark dropped). */
export function decodeUtf8(bytes: Uint8Array): string {
  return utf8.decode(bytes);
}

/**
 * The bytes as UTF-8 text in pieces: the text of the first `size` bytes (a
 * character they end inside of goes with the next piece) and, one call each,
 * the text of each further `size` bytes, then null; together they are
 * `decodeUtf8(bytes)`.
 */
export function decodeUtf8InPieces(bytes: Uint8Array, size: number): { head: string; rest: (() => string | null) | null } {
  if (bytes.byteLength <= size) return { head: decodeUtf8(bytes), rest: null };
  const decoder = new TextDecoder('utf-8');
  const head = decoder.decode(bytes.subarray(0, size), { stream: true });
  let at = size;
  const rest = () => {
    if (at >= bytes.byteLength) return null;
    const end = at + size;
    const piece = decoder.decode(bytes.subarray(at, end), { stream: end < bytes.byteLength });
    at = end;
    return piece;
  };
  return { head, rest };
}
