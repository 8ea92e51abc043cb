// Markdown: rendered by markdown-it (raw HTML off), fences highlighted, the
// result sanitised; beside it a raw view of the untouched source.

import { decodeUtf8, el } from './dom-build';
import { domDocument } from './dom-document';
import { headingOutline } from './heading-outline';
import { loadHighlighter, loadMarkdownIt } from './viewer-libs';
import { sanitizeMarkdownHtml } from './viewer-sanitize';
import type { DocumentHandle, MountContext } from './viewer-types';

const FENCE = /^ {0,3}(```|~~~)/m;

export async function renderMarkdownHtml(source: string): Promise<string> {
  const [{ MarkdownIt }, highlighter] = await Promise.all([
    loadMarkdownIt(),
    FENCE.test(source) ? loadHighlighter().catch(() => null) : Promise.resolve(null),
  ]);
  const md: InstanceType<typeof MarkdownIt> = new MarkdownIt({
    html: false,
    linkify: true,
    typographer: true,
    highlight(code: string, lang: string): string {
      const hl = highlighter?.hljs;
      if (lang && hl?.getLanguage(lang)) {
        try {
          return `<pre class="hljs"><code>${hl.highlight(code, { language: lang, ignoreIllegals: true }).value}</code></pre>`;
        } catch {
          // Escaped below.
        }
      }
      return `<pre class="hljs"><code>${md.utils.escapeHtml(code)}</code></pre>`;
    },
  }).enable('table');
  return sanitizeMarkdownHtml(md.render(source));
}

export async function mountMarkdown(ctx: MountContext): Promise<DocumentHandle> {
  const source = decodeUtf8(ctx.bytes);
  const scroll = el('div', 'viewer-scroll viewer-doc-scroll');
  const content = el('div', 'viewer-doc viewer-md');
  content.innerHTML = await renderMarkdownHtml(source);
  const raw = el('pre', 'viewer-raw');
  raw.textContent = source;
  scroll.append(content, raw);
  ctx.container.appendChild(scroll);
  return domDocument(scroll, content, ctx.ext, { zoom: ctx.zoom, raw, outline: headingOutline(content) });
}
