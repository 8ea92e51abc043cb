// Inline markdown of block texts and the HTML of the editor's text fields.
//
// Markdown → HTML (`inlineToHtml`) never lets one rule look inside markup that
// an earlier rule made: every element made is replaced by a placeholder that
// no later rule can match, and its content is formatted on its own by the
// rules that follow. So a link cannot start inside a wiki name's attribute,
// an italic underscore cannot pair with one in `target="_blank"`, and names
// and addresses keep their "*", "_", "~~" and "==". The output holds only
// code, span.bn-wiki, a, strong, em, s, mark and br, every attribute value is
// escaped and double-quoted, and a link's address passes `safeHref`.
//
// HTML → markdown (`htmlToInline`) streams the element structure once, so
// deeply nested or unclosed markup costs no more than flat markup.

import { lexHtml, parseAttributes, walkHtml, type HtmlToken } from './html-fragment';

export { parseHtmlFragment } from './html-fragment';

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/** "&", "<", ">" and the double quote as entities; the single quote stays. */
export function escapeHtml(text: string): string {
  return /[&<>"]/.test(text) ? text.replace(/[&<>"]/g, (c) => ESCAPES[c]) : text;
}

const ENTITY = /&(?:nbsp|amp|lt|gt|quot);|&#0*39;|&#[xX]0*27;|\u00a0/g;
const DECODED: Record<string, string> = { '&nbsp;': ' ', '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '\u00a0': ' ' };

/**
 * Undoes `escapeHtml` in one left-to-right pass, so "&amp;lt;" becomes the
 * text "&lt;". Also reads "&nbsp;" and the no-break space as a space and the
 * numeric forms of the single quote; other entities stay as they are.
 */
export function decodeEntities(text: string): string {
  if (!text.includes('&') && !text.includes('\u00a0')) return text;
  return text.replace(ENTITY, (m) => DECODED[m] ?? "'");
}

/**
 * The trimmed link target when it is safe to open: the web schemes, mailto:,
 * tel:, vault:, in-page and relative addresses. Anything else (another scheme)
 * gives undefined.
 */
export function safeHref(target: string): string | undefined {
  const t = target.trim();
  if (/^(?:https?|mailto|tel|vault):/i.test(t)) return t;
  if (t.startsWith('#') || t.startsWith('/') || t.startsWith('./') || t.startsWith('../')) return t;
  if (!t.includes(':') && /^[\p{L}\p{N}._\-/]/u.test(t)) return t;
  return undefined;
}

/**
 * The trimmed image address when the editor may load it: the web schemes, an
 * image as a data address, or a vault address. Anything else (another scheme,
 * a relative address the page's own origin would answer) gives undefined.
 */
export function safeImageSrc(address: string): string | undefined {
  const t = address.trim();
  return /^(?:https?:|data:image\/|vault:)/i.test(t) ? t : undefined;
}

// ---------------------------------------------------------------------------
// Inline markdown → editor HTML

// A made element stands in the working text as three characters: a marker and
// two digits, all from the private-use area, which no rule treats as a letter,
// digit, bracket or mark. Private-use characters that the text itself holds
// are placeholders too (for themselves), so the markers are never ambiguous.
const MARK = 0xe000;
const DIGIT0 = 0xe001;
const BASE = 4096;
// MARK up to the last digit, U+F000.
const PRIVATE_CHARS = /[\ue000-\uf000]/;
const PRIVATE_CHARS_ALL = /[\ue000-\uf000]/g;

class Pieces {
  html: string[] = [];
  source: string[] = [];

  /**
   * A placeholder for made markup. `sourceWork`, the working text it replaces,
   * is kept only where a later rule reads it back: a wiki link inside a link
   * target is part of the address.
   */
  add(html: string, sourceWork = ''): string {
    return this.push(html, sourceWork === '' ? '' : this.toSource(sourceWork));
  }

  /** A placeholder for a private-use character of the text itself. */
  addLiteral(ch: string): string {
    return this.push(ch, ch);
  }

  private push(html: string, source: string): string {
    const index = this.html.length;
    this.html.push(html);
    this.source.push(source);
    return String.fromCharCode(MARK, DIGIT0 + (Math.floor(index / BASE) % BASE), DIGIT0 + (index % BASE));
  }

  /** The working text as HTML: placeholders by their markup, the rest escaped, LF as <br>. */
  toHtml(work: string): string {
    return this.expand(work, (i) => this.html[i], (run) => escapeHtml(run).replace(/\n/g, '<br>'));
  }

  /** The working text as the markdown it came from (sources are stored expanded). */
  toSource(work: string): string {
    return this.expand(work, (i) => this.source[i], (run) => run);
  }

  private expand(work: string, piece: (i: number) => string, plain: (run: string) => string): string {
    let out = '';
    let start = 0;
    for (let p = work.indexOf(String.fromCharCode(MARK)); p >= 0; p = work.indexOf(String.fromCharCode(MARK), start)) {
      if (p > start) out += plain(work.slice(start, p));
      out += piece((work.charCodeAt(p + 1) - DIGIT0) * BASE + (work.charCodeAt(p + 2) - DIGIT0));
      start = p + 3;
    }
    return out + plain(work.slice(start));
  }
}

type Rule = (work: string, pieces: Pieces, next: (content: string) => string) => string;

const LF = 10;

const WORD_CHAR = /^[\p{L}\p{N}_]$/u;

function isWordChar(ch: string | undefined): boolean {
  return ch !== undefined && WORD_CHAR.test(ch);
}

/** The whole code point that starts at `index`. */
function charAt(text: string, index: number): string | undefined {
  const cp = text.codePointAt(index);
  return cp === undefined ? undefined : String.fromCodePoint(cp);
}

/** The whole code point that ends just before `index`. */
function charBefore(text: string, index: number): string | undefined {
  if (index <= 0) return undefined;
  const low = text.charCodeAt(index - 1);
  if (low >= 0xdc00 && low <= 0xdfff && index >= 2) {
    const high = text.charCodeAt(index - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(index - 2, index);
  }
  return text[index - 1];
}

/** Replaces every "open content close" with the shortest content of at least one character, never across a line end. */
function pairRule(mark: string, tag: string): Rule {
  const len = mark.length;
  return (work, pieces, next) => {
    let out = '';
    let copied = 0;
    let from = 0;
    let lineEnd = -2; // end of the line that holds `open`; -1 when it is the last
    for (;;) {
      const open = work.indexOf(mark, from);
      if (open < 0) break;
      if (lineEnd !== -1 && open > lineEnd) lineEnd = work.indexOf('\n', open);
      const limit = lineEnd < 0 ? work.length : lineEnd;
      const close = work.indexOf(mark, open + len + 1);
      if (close < 0 || close + len > limit) {
        // No later opening on this line can close either.
        if (lineEnd < 0) break;
        from = lineEnd + 1;
        continue;
      }
      const content = work.slice(open + len, close);
      out += work.slice(copied, open) + pieces.add(`<${tag}>${next(content)}</${tag}>`);
      copied = from = close + len;
    }
    return copied === 0 ? work : out + work.slice(copied);
  };
}

// [[name]]: the name is one or more characters other than "]".
const wikiRule: Rule = (work, pieces) => {
  let out = '';
  let copied = 0;
  let from = 0;
  for (;;) {
    const open = work.indexOf('[[', from);
    if (open < 0) break;
    let stop = open + 2;
    while (stop < work.length && work[stop] !== ']' && work.charCodeAt(stop) !== LF) stop++;
    if (stop > open + 2 && work[stop] === ']' && work[stop + 1] === ']') {
      const name = pieces.toSource(work.slice(open + 2, stop)).trim();
      const html = `<span class="bn-wiki" data-note="${escapeHtml(name)}">${escapeHtml(name)}</span>`;
      out += work.slice(copied, open) + pieces.add(html, work.slice(open, stop + 2));
      copied = from = stop + 2;
    } else {
      // Every "[[" before `stop` runs into the same "]" or line end.
      from = Math.max(stop, open + 1);
    }
  }
  return copied === 0 ? work : out + work.slice(copied);
};

// [label](target): label without "]", target without ")", never across a line end.
const linkRule: Rule = (work, pieces, next) => {
  let out = '';
  let copied = 0;
  let from = 0;
  // A target scan that found no ")" before a line end at `noCloseBefore`
  // answers for every later scan that starts before it.
  let noCloseFrom = -1;
  let noCloseBefore = -1;
  for (;;) {
    const open = work.indexOf('[', from);
    if (open < 0) break;
    let labelEnd = open + 1;
    while (labelEnd < work.length && work[labelEnd] !== ']' && work.charCodeAt(labelEnd) !== LF) labelEnd++;
    if (work[labelEnd] !== ']' || work[labelEnd + 1] !== '(') {
      from = Math.max(labelEnd, open + 1);
      continue;
    }
    const targetStart = labelEnd + 2;
    let targetEnd: number;
    if (targetStart >= noCloseFrom && targetStart <= noCloseBefore) {
      targetEnd = -1;
    } else {
      targetEnd = targetStart;
      while (targetEnd < work.length && work[targetEnd] !== ')' && work.charCodeAt(targetEnd) !== LF) targetEnd++;
      if (work[targetEnd] !== ')') {
        noCloseFrom = targetStart;
        noCloseBefore = targetEnd;
        targetEnd = -1;
      }
    }
    if (targetEnd < 0) {
      from = labelEnd + 1;
      continue;
    }
    const target = pieces.toSource(work.slice(targetStart, targetEnd));
    const href = safeHref(decodeEntities(escapeHtml(target)));
    if (href !== undefined) {
      const label = next(work.slice(open + 1, labelEnd));
      const html = `<a href="${escapeHtml(href)}" target="_blank" rel="noreferrer">${label}</a>`;
      out += work.slice(copied, open) + pieces.add(html);
      copied = targetEnd + 1;
    }
    // A refused link stays as typed; no other link starts inside it.
    from = targetEnd + 1;
  }
  return copied === 0 ? work : out + work.slice(copied);
};

// *text*: content without asterisks; the opening one not right after another.
const starItalicRule: Rule = (work, pieces, next) => {
  let out = '';
  let copied = 0;
  let from = 0;
  for (;;) {
    const open = work.indexOf('*', from);
    if (open < 0) break;
    if (open > 0 && work[open - 1] === '*') {
      from = open + 1;
      continue;
    }
    let close = open + 1;
    while (close < work.length && work[close] !== '*' && work.charCodeAt(close) !== LF) close++;
    if (close > open + 1 && work[close] === '*') {
      out += work.slice(copied, open) + pieces.add(`<em>${next(work.slice(open + 1, close))}</em>`);
      copied = from = close + 1;
    } else {
      from = Math.max(close, open + 1);
    }
  }
  return copied === 0 ? work : out + work.slice(copied);
};

// _text_: content without underscores; not inside a word on either side.
const underscoreItalicRule: Rule = (work, pieces, next) => {
  let out = '';
  let copied = 0;
  let from = 0;
  for (;;) {
    const open = work.indexOf('_', from);
    if (open < 0) break;
    if (isWordChar(charBefore(work, open))) {
      from = open + 1;
      continue;
    }
    let close = open + 1;
    while (close < work.length && work[close] !== '_' && work.charCodeAt(close) !== LF) close++;
    if (close > open + 1 && work[close] === '_' && !isWordChar(charAt(work, close + 1))) {
      out += work.slice(copied, open) + pieces.add(`<em>${next(work.slice(open + 1, close))}</em>`);
      copied = from = close + 1;
    } else {
      from = Math.max(close, open + 1);
    }
  }
  return copied === 0 ? work : out + work.slice(copied);
};

const RULES: readonly Rule[] = [
  wikiRule,
  linkRule,
  pairRule('**', 'strong'),
  starItalicRule,
  underscoreItalicRule,
  pairRule('~~', 's'),
  pairRule('==', 'mark'),
];

/** Applies the rules from `first` on, each to the whole working text; gives HTML. */
function formatFrom(work: string, first: number, pieces: Pieces): string {
  for (let r = first; r < RULES.length; r++) {
    work = RULES[r](work, pieces, (content) => formatFrom(content, r + 1, pieces));
  }
  return pieces.toHtml(work);
}

function formatInline(text: string): string {
  const pieces = new Pieces();
  let work = text;
  if (PRIVATE_CHARS.test(text)) work = text.replace(PRIVATE_CHARS_ALL, (c) => pieces.addLiteral(c));
  return formatFrom(work, 0, pieces);
}

/**
 * The HTML of an editable text field for inline markdown: code spans (single
 * backticks, not across a line end), wiki links, safe links, bold, italic,
 * strike-through, highlight and line ends.
 */
export function inlineToHtml(text: string): string {
  let html = '';
  let copied = 0;
  let from = 0;
  for (;;) {
    const open = text.indexOf('`', from);
    if (open < 0) break;
    let close = open + 1;
    while (close < text.length && text[close] !== '`' && text.charCodeAt(close) !== LF) close++;
    if (close > open + 1 && text[close] === '`') {
      if (open > copied) html += formatInline(text.slice(copied, open));
      html += `<code>${escapeHtml(text.slice(open + 1, close))}</code>`;
      copied = from = close + 1;
    } else {
      // An empty pair, or a line end: the closing backtick may open the next span.
      from = Math.max(close, open + 1);
    }
  }
  if (copied < text.length) html += formatInline(text.slice(copied));
  return html;
}

// ---------------------------------------------------------------------------
// Editor HTML → inline markdown

const WRAPS: ReadonlyMap<string, string> = new Map([
  ['strong', '**'],
  ['b', '**'],
  ['em', '*'],
  ['i', '*'],
  ['s', '~~'],
  ['strike', '~~'],
  ['del', '~~'],
  ['mark', '=='],
]);

interface Frame {
  kind: 'wrap' | 'link' | 'plain';
  mark: string;
  slot: number;
  nonBlank: boolean;
}

/** A link address as inline markdown can hold it: no line ends, and ")" written as "%29" so the target does not end early. */
function markdownTarget(href: string): string {
  return href.replace(/[\r\n\t]/g, '').replace(/\)/g, '%29');
}

/** Inline markdown of a token stream (the shared core of `htmlToInline` and the paste conversion). */
export function tokensToInline(tokens: readonly HtmlToken[]): string {
  const out: string[] = [];
  const frames: Frame[] = [{ kind: 'plain', mark: '', slot: -1, nonBlank: false }];
  // Inside code or a wiki span only the plain text counts, and only for the
  // outermost one: what nested elements would make is dropped anyway.
  let capture: { kind: 'code' | 'wiki'; note: string; depth: number; text: string[] } | undefined;

  walkHtml(tokens, {
    text(raw, literal) {
      const text = literal ? raw : decodeEntities(raw);
      if (capture) {
        capture.text.push(text);
        return;
      }
      out.push(text);
      if (!frames[frames.length - 1].nonBlank && /\S/.test(text)) frames[frames.length - 1].nonBlank = true;
    },
    open(name, attrText) {
      if (capture) {
        capture.depth++;
        return;
      }
      if (name === 'br') {
        out.push('\n');
        frames.push({ kind: 'plain', mark: '', slot: -1, nonBlank: false });
        return;
      }
      if (name === 'code') {
        capture = { kind: 'code', note: '', depth: 1, text: [] };
        return;
      }
      const wrap = WRAPS.get(name);
      if (wrap) {
        frames.push({ kind: 'wrap', mark: wrap, slot: out.length, nonBlank: false });
        out.push('');
        return;
      }
      if (name === 'a' || name === 'span') {
        const attrs = parseAttributes(attrText);
        if (name === 'span' && (attrs.class ?? '').includes('bn-wiki')) {
          capture = { kind: 'wiki', note: decodeEntities(attrs['data-note'] ?? ''), depth: 1, text: [] };
          return;
        }
        const href = name === 'a' ? decodeEntities(attrs.href ?? '') : '';
        if (href !== '') {
          out.push('[');
          frames.push({ kind: 'link', mark: `](${markdownTarget(href)})`, slot: -1, nonBlank: true });
          return;
        }
      }
      frames.push({ kind: 'plain', mark: '', slot: -1, nonBlank: false });
    },
    close() {
      if (capture) {
        if (--capture.depth > 0) return;
        const text = capture.text.join('');
        out.push(capture.kind === 'code' ? '`' + text + '`' : '[[' + (capture.note !== '' ? capture.note : text).trim() + ']]');
        capture = undefined;
        frames[frames.length - 1].nonBlank = true;
        return;
      }
      const frame = frames.pop()!;
      if (frame.kind === 'wrap' && frame.nonBlank) {
        out[frame.slot] = frame.mark;
        out.push(frame.mark);
      } else if (frame.kind === 'link') {
        out.push(frame.mark);
      }
      if (frame.nonBlank) frames[frames.length - 1].nonBlank = true;
    },
  });
  return tidyInline(out.join(''));
}

/**
 * No-break spaces become spaces, spaces and tabs before each line end go, and
 * so do trailing line ends, spaces and tabs (all of them, in any order, so
 * that a second pass changes nothing). Hand-written: a pattern such as
 * /[ \t]+\n/ backtracks over every long run of blanks.
 */
function tidyInline(text: string): string {
  if (text.includes('\u00a0')) text = text.replace(/\u00a0/g, ' ');
  let out = '';
  let copied = 0;
  for (let lf = text.indexOf('\n'); lf >= 0; lf = text.indexOf('\n', lf + 1)) {
    let s = lf;
    while (s > copied && (text[s - 1] === ' ' || text[s - 1] === '\t')) s--;
    if (s < lf) {
      out += text.slice(copied, s);
      copied = lf;
    }
  }
  out += text.slice(copied);
  let end = out.length;
  while (end > 0 && (out[end - 1] === '\n' || out[end - 1] === ' ' || out[end - 1] === '\t')) end--;
  return out.slice(0, end);
}

/** Inline markdown of an editable field's HTML. */
export function htmlToInline(html: string): string {
  return tokensToInline(lexHtml(html));
}
