// Puts new HTML into an element that already shows an earlier version of it,
// keeping the leading top-level nodes that have not changed. A streamed answer
// grows at its end: replacing only its changed tail leaves the browser the
// tail to style and lay out each frame, not the whole answer again.

/** Sets EL's content to HTML; afterwards `el.innerHTML` reads as a fresh `el.innerHTML = html` would. */
export function patchHtml(el: Element, html: string): void {
  const t = el.ownerDocument.createElement('template');
  t.innerHTML = html;
  const next = t.content.childNodes;
  const old = el.childNodes;
  let same = 0;
  while (same < next.length && same < old.length && old[same].isEqualNode(next[same])) same++;
  while (old.length > same) el.removeChild(el.lastChild!);
  // Moving a node empties it out of `next`, so the first one left is always next[same].
  while (next.length > same) el.appendChild(next[same]);
}
