// Markdown: rendered by markdown-it (raw HTML off), fences highlighted, the
// result sanitised; beside it a raw view of the untouched source. A leading
// front-matter block is metadata, not text: it shows as a small table of its
// keys and values above the document (outside the outline), where markdown-it
// would read it as a rule and a heading.

import { frontmatterEntries, splitFrontmatter, type FrontmatterEntry } from '../../foundation/front-matter';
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

/** The front matter's keys and values, as text, in a two-column table. */
export function frontmatterTable(entries: readonly FrontmatterEntry[]): HTMLTableElement {
  const table = el('table', 'viewer-frontmatter');
  table.setAttribute('aria-label', 'Front matter');
  const body = el('tbody');
  for (const { key, value } of entries) {
    const row = el('tr');
    const name = el('th');
    name.scope = 'row';
    name.textContent = key;
    const cell = el('td');
    cell.textContent = value;
    row.append(name, cell);
    body.append(row);
  }
  table.append(body);
  return table;
}

export async function mountMarkdown(ctx: MountContext): Promise<DocumentHandle> {
  const source = decodeUtf8(ctx.bytes);
  const { frontmatter, body } = splitFrontmatter(source);
  const entries = frontmatter ? frontmatterEntries(frontmatter) : [];
  const scroll = el('div', 'viewer-scroll viewer-doc-scroll');
  const content = el('div', 'viewer-doc viewer-md');
  content.innerHTML = await renderMarkdownHtml(frontmatter ? body : source);
  if (entries.length) content.prepend(frontmatterTable(entries));
  const raw = el('pre', 'viewer-raw');
  raw.textContent = source;
  scroll.append(content, raw);
  ctx.container.appendChild(scroll);
  return domDocument(scroll, content, ctx.ext, { zoom: ctx.zoom, raw, outline: headingOutline(content) });
}
