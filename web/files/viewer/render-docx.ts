// Word documents: drawn by docx-preview off the page, sanitised, then shown;
// the plain text comes from mammoth.

import { el } from './dom-build';
import { domDocument } from './dom-document';
import { visibleText } from './doc-search';
import { headingOutline, type ExtraHeadings } from './heading-outline';
import { newDocumentScope, scopeDocumentCss, scopeInlineStyles } from './scope-css';
import { loadWord } from './viewer-libs';
import { sanitizeWordTree } from './viewer-sanitize';
import type { DocumentHandle, MountContext } from './viewer-types';

// docx-preview draws Word's headings as paragraphs of the heading styles
// ("docx_heading1" …), not as h1 to h6.
const WORD_HEADING = /(?:^|\s)docx_heading([1-6])(?:\s|$)/;
export const wordHeadings: ExtraHeadings = {
  selector: 'p[class*="docx_heading"]',
  level: (e) => {
    const m = WORD_HEADING.exec(e.className);
    return m ? Number(m[1]) - 1 : null;
  },
};

export async function mountDocx(ctx: MountContext): Promise<DocumentHandle> {
  const { renderAsync, extractRawText } = await loadWord();
  ctx.onStatus('Rendering document…');
  const body = el('div');
  const styles = el('div');
  await renderAsync(ctx.bytes, body, styles, {
    className: 'docx',
    inWrapper: false,
    ignoreLastRenderedPageBreak: true,
    experimental: true,
    // Images as data addresses, which the sanitiser admits on images.
    useBase64URL: true,
  });
  sanitizeWordTree(body);

  const scroll = el('div', 'viewer-scroll viewer-doc-scroll');
  // The document's own rules may position its content "fixed": it stays
  // within the document's box and under the page's own layers.
  scroll.style.contain = 'paint';
  const scope = newDocumentScope();
  const content = el('div', `viewer-doc docx-wrapper ${scope}`);
  const css = [...styles.querySelectorAll('style')].map((s) => s.textContent ?? '').join('\n');
  const scoped = scopeDocumentCss(css, scope);
  if (scoped.css) {
    const style = el('style');
    style.textContent = scoped.css;
    scroll.appendChild(style);
  }
  scopeInlineStyles(body, scoped);
  content.append(...body.childNodes);
  scroll.appendChild(content);
  ctx.container.appendChild(scroll);

  let plain: string;
  try {
    const copy = ctx.bytes.slice();
    plain = (await extractRawText({ arrayBuffer: copy.buffer })).value.trim();
  } catch {
    plain = visibleText(content);
  }
  return domDocument(scroll, content, 'docx', {
    zoom: ctx.zoom,
    outline: headingOutline(content, wordHeadings),
    visibleText: () => plain,
  });
}
