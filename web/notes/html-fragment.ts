// A small, forgiving reader for the HTML of editable fields and pasted
// clipboard content. It knows tags and text only: no entities (text is kept
// raw), no comments, no implied end tags. Everything here is one linear pass;
// malformed input (unclosed quotes, stray "<", thousands of unclosed
// elements) never makes it slower than that.

/** One piece of HTML text as the lexer sees it. */
export type HtmlToken =
  | { kind: 'text'; raw: string }
  | { kind: 'tag'; name: string; closing: boolean; selfClosing: boolean; attrText: string }
  // Markdown made by an earlier conversion step: taken literally, never decoded.
  | { kind: 'markdown'; raw: string };

export interface HtmlText {
  kind: 'text';
  text: string;
}

export interface HtmlElement {
  kind: 'element';
  name: string;
  attrs: Record<string, string>;
  children: HtmlNode[];
}

export type HtmlNode = HtmlElement | HtmlText;

/** Elements that never hold content. */
export const VOID_ELEMENTS: ReadonlySet<string> = new Set(['br', 'img', 'hr', 'input', 'wbr']);

const LT = 60; // <
const GT = 62; // >
const SLASH = 47;
const DQ = 34;
const SQ = 39;

function isAsciiLetter(c: number): boolean {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
}

function isAsciiDigit(c: number): boolean {
  return c >= 48 && c <= 57;
}

/**
 * Cuts HTML into text and tags. A tag is "<", an optional "/", a name (a
 * letter, then letters or digits), attribute text in which quoted strings may
 * hold "<" and ">", an optional "/" and ">". A "<" that starts no tag is text.
 */
export function lexHtml(html: string): HtmlToken[] {
  const tokens: HtmlToken[] = [];
  const n = html.length;
  // tagEnd[p]: where a tag's attribute text that is outside quotes at p ends
  // (the index of its ">" plus one), -1 when it cannot end, 0 when not yet
  // known. The answer from p does not depend on where the tag began, so each
  // position is walked once however many "<" point into it.
  let tagEnd: Int32Array | undefined;
  const FAIL = -1;
  // Stretches walked outside quotes by the current walk: [start, end).
  const runStart: number[] = [];
  const runEnd: number[] = [];

  const findTagEnd = (from: number): number => {
    let p = from;
    let run = from;
    let runs = 0;
    let result: number;
    for (;;) {
      const memo = tagEnd === undefined ? 0 : tagEnd[p];
      if (memo !== 0) {
        result = memo === FAIL ? FAIL : memo - 1;
        break;
      }
      if (p >= n) {
        result = FAIL;
        break;
      }
      const c = html.charCodeAt(p);
      if (c === GT) {
        result = p;
        break;
      }
      if (c === LT) {
        result = FAIL;
        break;
      }
      if (c === DQ || c === SQ) {
        runStart[runs] = run;
        runEnd[runs] = p + 1;
        runs++;
        const close = html.indexOf(c === DQ ? '"' : "'", p + 1);
        if (close < 0) {
          result = FAIL;
          run = -1;
          break;
        }
        p = run = close + 1;
        continue;
      }
      p++;
    }
    tagEnd ??= new Int32Array(n + 1);
    const stored = result === FAIL ? FAIL : result + 1;
    if (run >= 0) tagEnd.fill(stored, run, Math.min(p, n) + 1);
    for (let k = 0; k < runs; k++) tagEnd.fill(stored, runStart[k], runEnd[k]);
    return result;
  };

  let textStart = 0;
  let pos = 0;
  while (pos < n) {
    const lt = html.indexOf('<', pos);
    if (lt < 0) break;
    let p = lt + 1;
    const closing = html.charCodeAt(p) === SLASH;
    if (closing) p++;
    if (!isAsciiLetter(html.charCodeAt(p))) {
      pos = lt + 1;
      continue;
    }
    const nameStart = p;
    p++;
    while (p < n && (isAsciiLetter(html.charCodeAt(p)) || isAsciiDigit(html.charCodeAt(p)))) p++;
    const end = findTagEnd(p);
    if (end < 0) {
      pos = lt + 1;
      continue;
    }
    if (lt > textStart) tokens.push({ kind: 'text', raw: html.slice(textStart, lt) });
    let attrText = html.slice(p, end);
    const selfClosing = attrText.endsWith('/');
    if (selfClosing) attrText = attrText.slice(0, -1);
    tokens.push({
      kind: 'tag',
      name: html.slice(nameStart, p).toLowerCase(),
      closing,
      selfClosing,
      attrText,
    });
    pos = end + 1;
    textStart = pos;
  }
  if (textStart < n) tokens.push({ kind: 'text', raw: html.slice(textStart) });
  return tokens;
}

function isAttrNameStart(c: number): boolean {
  return isAsciiLetter(c) || c === 95 /* _ */ || c === 58; /* : */
}

function isAttrNameChar(c: number): boolean {
  return isAttrNameStart(c) || isAsciiDigit(c) || c === 45 /* - */ || c === 46; /* . */
}

function isSpace(c: number): boolean {
  return c === 32 || c === 9 || c === 10 || c === 13 || c === 12;
}

/**
 * Attributes of a tag: a name (a letter, "_" or ":", then letters, digits,
 * "-", "_", ":" or "."), "=", and a value in double quotes, single quotes or
 * unquoted. Names are lower-cased, values taken raw; an attribute without "="
 * is ignored, and the first of two with one name counts.
 */
export function parseAttributes(attrText: string): Record<string, string> {
  const attrs: Record<string, string> = Object.create(null);
  const n = attrText.length;
  let p = 0;
  while (p < n) {
    const c = attrText.charCodeAt(p);
    if (c === DQ || c === SQ) {
      // A stray quoted string: skip it whole so its content is not read as attributes.
      const close = attrText.indexOf(c === DQ ? '"' : "'", p + 1);
      p = close < 0 ? n : close + 1;
      continue;
    }
    if (!isAttrNameStart(c)) {
      p++;
      continue;
    }
    const nameStart = p;
    while (p < n && isAttrNameChar(attrText.charCodeAt(p))) p++;
    const name = attrText.slice(nameStart, p).toLowerCase();
    let q = p;
    while (q < n && isSpace(attrText.charCodeAt(q))) q++;
    if (attrText.charCodeAt(q) !== 61 /* = */) continue;
    q++;
    while (q < n && isSpace(attrText.charCodeAt(q))) q++;
    const v = attrText.charCodeAt(q);
    let value: string;
    if (v === DQ || v === SQ) {
      const close = attrText.indexOf(v === DQ ? '"' : "'", q + 1);
      const end = close < 0 ? n : close;
      value = attrText.slice(q + 1, end);
      p = close < 0 ? n : close + 1;
    } else {
      let e = q;
      while (e < n && !isSpace(attrText.charCodeAt(e))) e++;
      value = attrText.slice(q, e);
      p = e;
    }
    if (!(name in attrs)) attrs[name] = value;
  }
  return attrs;
}

/** What a walk over the element structure reports, in document order. */
export interface HtmlVisitor {
  text(raw: string, literal: boolean): void;
  open(name: string, attrText: string): void;
  close(name: string): void;
}

/**
 * Walks tokens as a tree: an opening tag opens an element inside the innermost
 * open one (void and "/>" tags close at once); a closing tag closes the
 * innermost open element of its name with everything opened inside it, or is
 * ignored when none is open; whatever is still open closes at the end.
 */
export function walkHtml(tokens: readonly HtmlToken[], visitor: HtmlVisitor): void {
  const stack: string[] = [];
  const openCount = new Map<string, number>();
  for (const token of tokens) {
    if (token.kind === 'text') {
      visitor.text(token.raw, false);
      continue;
    }
    if (token.kind === 'markdown') {
      visitor.text(token.raw, true);
      continue;
    }
    const { name } = token;
    if (!token.closing) {
      visitor.open(name, token.attrText);
      if (token.selfClosing || VOID_ELEMENTS.has(name)) {
        visitor.close(name);
      } else {
        stack.push(name);
        openCount.set(name, (openCount.get(name) ?? 0) + 1);
      }
      continue;
    }
    if (!openCount.get(name)) continue;
    for (;;) {
      const top = stack.pop()!;
      openCount.set(top, openCount.get(top)! - 1);
      visitor.close(top);
      if (top === name) break;
    }
  }
  while (stack.length > 0) visitor.close(stack.pop()!);
}

/** The HTML as a tree of elements and raw text nodes (a fragment: the top-level nodes). */
export function parseHtmlFragment(html: string): HtmlNode[] {
  const root: HtmlNode[] = [];
  const open: HtmlNode[][] = [root];
  walkHtml(lexHtml(html), {
    text(raw) {
      open[open.length - 1].push({ kind: 'text', text: raw });
    },
    open(name, attrText) {
      const element: HtmlElement = { kind: 'element', name, attrs: parseAttributes(attrText), children: [] };
      open[open.length - 1].push(element);
      open.push(element.children);
    },
    close() {
      open.pop();
    },
  });
  return root;
}
