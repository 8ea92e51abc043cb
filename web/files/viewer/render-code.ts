// Code and plain text: the source highlighted by highlight.js.

import { decodeUtf8, el } from './dom-build';
import { domDocument } from './dom-document';
import { codeLanguageOf } from './type-tables';
import { loadHighlighter } from './viewer-libs';
import type { DocumentHandle, MountContext } from './viewer-types';

/**
 * Automatic detection runs every language over the text; past this size, or
 * on binary content, it would hold the page for seconds, so such a file of an
 * unknown type is shown as plain text.
 */
export const AUTO_DETECT_LIMIT = 256 * 1024;
/**
 * Highlighting a known language makes a span per token: a generated file of a
 * few megabytes became millions of nodes and held the page for minutes, so past
 * this size the source is shown as plain text.
 */
export const HIGHLIGHT_LIMIT = 512 * 1024;

export function reindentJson(text: string): string {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

/** Highlighted HTML of `source`, or null where it is to be shown as plain text. */
export async function highlightSource(source: string, ext: string): Promise<string | null> {
  const language = codeLanguageOf(ext);
  if (language === 'plaintext' || source.length > HIGHLIGHT_LIMIT) return null;
  if (!language && (source.length > AUTO_DETECT_LIMIT || source.includes('\u0000'))) return null;
  try {
    const { hljs } = await loadHighlighter();
    if (language && hljs.getLanguage(language)) return hljs.highlight(source, { language, ignoreIllegals: true }).value;
    return hljs.highlightAuto(source).value;
  } catch {
    return null;
  }
}

export async function mountCode(ctx: MountContext): Promise<DocumentHandle> {
  const text = decodeUtf8(ctx.bytes);
  const source = ctx.ext === 'json' ? reindentJson(text) : text;
  const scroll = el('div', 'viewer-scroll viewer-code-scroll');
  const code = el('div', 'viewer-code');
  const pre = el('pre', 'hljs');
  const html = await highlightSource(source, ctx.ext);
  // highlight.js escapes the source and adds only its own spans.
  if (html === null) pre.textContent = source;
  else pre.innerHTML = html;
  code.appendChild(pre);
  scroll.appendChild(code);
  ctx.container.appendChild(scroll);
  return domDocument(scroll, code, codeLanguageOf(ctx.ext) || CODE_KEYS.has(ctx.ext) ? ctx.ext : 'text', { zoom: ctx.zoom });
}

// Keys of the code row that have no language of their own.
const CODE_KEYS = new Set(['env', 'gitignore', 'dockerfile', 'makefile', 'conf']);
