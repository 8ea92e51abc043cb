// The viewer's sanitiser: DOMPurify with the answers' link rule, so links in
// markdown and Word documents open outside the app window or become text.

import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';
import { guardElement } from '../../foundation/markdown';

let linked: Purifier | null = null;
let plain: Purifier | null = null;

function withLinkRule(): Purifier {
  if (!linked) {
    linked = DOMPurify(window);
    linked.addHook('afterSanitizeAttributes', (node) => guardElement(node as Element));
  }
  return linked;
}

/** Rendered markdown: the HTML profile, the answers' link rule. */
export function sanitizeMarkdownHtml(html: string): string {
  return withLinkRule().sanitize(html, { USE_PROFILES: { html: true } }) as string;
}

/** A rendered Word document, sanitised where it stands (inline styles kept). */
export function sanitizeWordTree(root: Element): void {
  withLinkRule().sanitize(root, { IN_PLACE: true, USE_PROFILES: { html: true, svg: true } });
}

/** A whole HTML file for the sandboxed frame: HTML and SVG profiles, as a document. */
export function sanitizeHtmlDocument(html: string): string {
  plain ??= DOMPurify(window);
  return plain.sanitize(html, { WHOLE_DOCUMENT: true, USE_PROFILES: { html: true, svg: true } }) as string;
}
