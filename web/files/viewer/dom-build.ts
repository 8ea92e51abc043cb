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
