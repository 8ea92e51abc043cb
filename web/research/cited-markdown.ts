// Research answers with their citations: the answer's markdown, sanitised, with
// every "[n]" of its text made a button that opens source n; opening a source
// by its number; and the brief's markdown file downloaded under its slug.

import { isDesktopShell, openExternal } from '../foundation/auth';
import { renderMarkdown } from '../foundation/markdown';
import { downloadText } from '../foundation/download';
import { openDocument } from '../foundation/open-requests';
import { toast } from '../foundation/toast';
import type { BriefSource } from './briefs';

const MARK = /\[(\d{1,3})\]/g;
// Text inside these stays as written: code shows "arr[1]", a link's text is already a link.
const KEEP = new Set(['PRE', 'CODE', 'A', 'BUTTON']);

function kept(node: Node, root: Node): boolean {
  for (let p = node.parentNode; p && p !== root; p = p.parentNode) if (KEEP.has(p.nodeName)) return true;
  return false;
}

/** A citation button: made after sanitising, which would remove it. */
function citeButton(doc: Document, n: string): HTMLButtonElement {
  const b = doc.createElement('button');
  b.type = 'button';
  b.className = 'rs-cite';
  b.setAttribute('data-cite', n);
  b.title = `Source ${n}`;
  b.textContent = n;
  return b;
}

/**
 * The answer as sanitised HTML with each "[n]" (one to three digits) of its
 * text, outside code and links, replaced by a `button.rs-cite`. Attribute
 * values are never touched, so a title holding "[2]" keeps its markup.
 */
export function renderCitedMarkdown(text: string | null | undefined): string {
  const t = document.createElement('template');
  t.innerHTML = renderMarkdown(text);
  const root = t.content;
  const doc = t.ownerDocument;
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const hits: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const value = n.nodeValue ?? '';
    if (value.includes('[') && /\[\d{1,3}\]/.test(value) && !kept(n, root)) hits.push(n as Text);
  }
  for (const node of hits) {
    const value = node.nodeValue ?? '';
    const frag = doc.createDocumentFragment();
    let at = 0;
    for (const m of value.matchAll(MARK)) {
      if (m.index > at) frag.append(value.slice(at, m.index));
      frag.append(citeButton(doc, m[1]));
      at = m.index + m[0].length;
    }
    if (at < value.length) frag.append(value.slice(at));
    node.replaceWith(frag);
  }
  return t.innerHTML;
}

const WEB = /^https?:\/\//i;

/**
 * Opens source N of SOURCES: a web address in the system browser (inside the
 * shell) or a new window, any other ref in the viewer at the title's first 40
 * characters, and names a source without a ref in a toast.
 */
export function openCitation(sources: readonly BriefSource[], n: number): void {
  const s = sources.find((x) => x.n === n);
  if (!s) return;
  const ref = s.ref;
  if (WEB.test(ref)) {
    try {
      if (isDesktopShell()) void openExternal(ref).catch(() => {});
      else window.open(ref, '_blank', 'noopener');
    } catch {
      // A refused window is the browser's answer; nothing to add.
    }
    return;
  }
  if (ref) {
    openDocument(ref, { search: s.title.slice(0, 40) });
    return;
  }
  toast(`[${n}] ${s.title}`);
}

/** The brief's file name: its title's slug (at most 60 characters) and ".md"; "brief.md" when no slug is left. */
export function briefFileName(title: string): string {
  const slug = (title || 'brief')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 60);
  return (slug || 'brief') + '.md';
}

export const RELEASE_MS = 2000;

/** Downloads TEXT as the markdown file NAME; false when the file, its address or the link could not be made. */
export function downloadBrief(name: string, text: string): boolean {
  return downloadText(name, text, RELEASE_MS);
}
