// Pasted clipboard content as note blocks. Plain text is read as markdown;
// HTML is first turned into markdown by a fixed sequence of steps over the
// tag stream. Each step is one forward pass: an element whose closing tag
// never comes is left to the last step (reduced to its text) instead of being
// searched for again from every opening tag, so unclosed markup stays linear.
//
// The markdown that a step makes is carried as literal text to the steps
// after it, never read as HTML again: "&lt;div&gt;" inside a heading stays
// the text "<div>" instead of becoming a tag that a later step drops.

import { lexHtml, type HtmlToken } from './html-fragment';
import { tokensToInline } from './inline-markdown';
import { markdownToBlocks, type Block } from './note-blocks';
import { normalizeLineEnds } from './note-frontmatter';

/**
 * Blocks of pasted content. Plain text wins whenever it is not blank (runs of
 * three or more line ends become one blank line); otherwise the HTML is
 * converted; otherwise there is nothing.
 */
export function contentToBlocks(plainText: string, html: string): Block[] {
  const text = normalizeLineEnds(plainText ?? '');
  if (text.trim() !== '') return markdownToBlocks(text.replace(/\n{3,}/g, '\n\n'));
  if ((html ?? '').trim() !== '') return markdownToBlocks(htmlToMarkdown(html));
  return [];
}

function removeComments(html: string): string {
  let out = '';
  let copied = 0;
  for (;;) {
    const open = html.indexOf('<!--', copied);
    if (open < 0) break;
    const close = html.indexOf('-->', open + 4);
    if (close < 0) break; // no later comment can close either
    out += html.slice(copied, open);
    copied = close + 3;
  }
  return copied === 0 ? html : out + html.slice(copied);
}

const RAW_OPEN = /<(script|style)(?![A-Za-z0-9])/gi;
const RAW_CLOSE: Record<string, RegExp> = { script: /<\/script\s*>/gi, style: /<\/style\s*>/gi };

/** Removes script and style elements with their content. */
function removeRawElements(html: string): string {
  let out = '';
  let copied = 0;
  let tagEnd = -1; // the first ">" at or after the last opening looked at
  const unclosed = new Set<string>();
  RAW_OPEN.lastIndex = 0;
  for (let m = RAW_OPEN.exec(html); m; m = RAW_OPEN.exec(html)) {
    const name = m[1].toLowerCase();
    if (unclosed.has(name)) continue;
    if (tagEnd < m.index) {
      tagEnd = html.indexOf('>', m.index);
      if (tagEnd < 0) break;
    }
    const closing = RAW_CLOSE[name];
    closing.lastIndex = tagEnd + 1;
    const close = closing.exec(html);
    if (!close) {
      unclosed.add(name);
      continue;
    }
    out += html.slice(copied, m.index);
    copied = close.index + close[0].length;
    RAW_OPEN.lastIndex = copied;
  }
  return copied === 0 ? html : out + html.slice(copied);
}

function isTag(token: HtmlToken, name: string, closing: boolean): boolean {
  return token.kind === 'tag' && token.name === name && token.closing === closing;
}

/**
 * Replaces each element whose name is in `names`, from its opening tag to the
 * first closing tag of that name after it, by the markdown `render` makes of
 * its content. Per name the search for closing tags only moves forward; once
 * none is left, later openings of that name are left as they are.
 */
function replaceElements(
  tokens: readonly HtmlToken[],
  names: ReadonlySet<string>,
  render: (name: string, content: readonly HtmlToken[]) => string,
): HtmlToken[] {
  if (!tokens.some((t) => t.kind === 'tag' && !t.closing && names.has(t.name))) return tokens as HtmlToken[];
  const out: HtmlToken[] = [];
  const nextClose = new Map<string, number>();
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    if (token.kind !== 'tag' || token.closing || !names.has(token.name)) {
      out.push(token);
      continue;
    }
    const name = token.name;
    let j = nextClose.get(name) ?? i;
    if (j !== -1 && j <= i) {
      j = i + 1;
      while (j < tokens.length && !isTag(tokens[j], name, true)) j++;
      if (j === tokens.length) j = -1;
      nextClose.set(name, j);
    }
    if (j === -1) {
      out.push(token);
      continue;
    }
    out.push({ kind: 'markdown', raw: render(name, tokens.slice(i + 1, j)) });
    i = j;
  }
  return out;
}

const HEADINGS: ReadonlySet<string> = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const LIST_ITEM: ReadonlySet<string> = new Set(['li']);
const BLOCKQUOTE: ReadonlySet<string> = new Set(['blockquote']);
const BLOCK_CLOSERS: ReadonlySet<string> = new Set(['p', 'div', 'section', 'article', 'tr']);
const BLOCK_OPENERS: ReadonlySet<string> = new Set(['p', 'div', 'section', 'article']);

function oneLine(text: string): string {
  return text.replace(/\n+/g, ' ');
}

function markdown(raw: string): HtmlToken {
  return { kind: 'markdown', raw };
}

/**
 * Markdown of pasted HTML: headings (h4 to h6 as h3), list items as bullets,
 * quotes, line breaks and paragraph breaks; everything else is reduced to its
 * inline markdown and text.
 */
export function htmlToMarkdown(html: string): string {
  let tokens = lexHtml(removeRawElements(removeComments(html ?? '')));

  tokens = replaceElements(tokens, HEADINGS, (name, content) => {
    const level = Math.min(3, Number(name.slice(1)));
    return '\n\n' + '#'.repeat(level) + ' ' + oneLine(tokensToInline(content)) + '\n\n';
  });
  tokens = replaceElements(tokens, LIST_ITEM, (_, content) => '\n- ' + oneLine(tokensToInline(content)));
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    if (token.kind === 'tag' && (token.name === 'ul' || token.name === 'ol')) tokens[i] = markdown(token.closing ? '\n\n' : '\n');
  }
  tokens = replaceElements(tokens, BLOCKQUOTE, (_, content) => {
    const quoted = tokensToInline(content)
      .split('\n')
      .map((line) => '> ' + line)
      .join('\n');
    return '\n\n' + quoted + '\n\n';
  });
  const rest: HtmlToken[] = [];
  for (const token of tokens) {
    if (token.kind !== 'tag') rest.push(token);
    else if (token.name === 'br' && !token.closing) rest.push(markdown('\n'));
    else if (token.closing && BLOCK_CLOSERS.has(token.name)) rest.push(markdown('\n\n'));
    else if (!token.closing && BLOCK_OPENERS.has(token.name)) continue;
    else rest.push(token);
  }

  const text = tokensToInline(rest).replace(/\n{3,}/g, '\n\n');
  let start = 0;
  let end = text.length;
  while (start < end && text[start] === '\n') start++;
  while (end > start && text[end - 1] === '\n') end--;
  return text.slice(start, end);
}
