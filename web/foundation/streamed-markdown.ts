// Assistant markdown drawn while it streams. Rendering the whole markdown on
// every frame costs in proportion to all the text received so far, so a long
// answer gets slower with every piece. Top-level blocks that another block
// already follows do not change any more: each is rendered once and kept in the
// DOM, and only the open last block is rendered again. A code block whose
// fence is still open shows as plain text (highlighting it again on every
// frame, with language detection, would cost the most of all); it is
// highlighted once it closes.
//
// The open block is drawn over its last drawing: nodes that render the same
// stay, so a paragraph that grows only has its text changed.
//
// Finished blocks go either straight into the element or, with `chunkClass`,
// into chunks the style sheet lets the engine skip while they are off screen,
// so the cost of a frame does not grow with the answer's length either. The
// open block is drawn in the last chunk; while the engine skips that one too
// (the reader is further up the answer), drawings wait for it to come near
// the screen, or for some pages of text.
//
// When the text ends, the element must hold exactly what rendering the whole
// text gives. When the text has nothing that ties one block to another (a
// link definition further down can change an earlier block, raw HTML can
// open an element one block and close it in another; a "<" inside a code
// block is only text), the blocks drawn are already that: they leave their
// chunks, only the last one is rendered for good, and without chunks the
// engine lays out nothing again. Otherwise one render of the whole text
// replaces it all.
//
// The renderer may be given: one that rewrites the sanitised HTML of the
// markdown it is handed (citation buttons in its text, say) serves as long as
// it gives the whole text what it gives each of its blocks in turn. Without
// one, drawings use the answer renderer's sanitised nodes as they are, and
// the end its markup, which one render of the whole text must give.

import { Lexer, type Token } from 'marked';
import { htmlNodes, renderMarkdown, renderMarkdownNodes } from './markdown';

/**
 * Source characters per chunk of finished blocks: some lines less than a
 * screen, so the chunk being drawn in leaves the screen soon after the
 * answer's end does.
 */
const CHUNK_CHARS = 1500;
/** How much text may wait while the chunk being drawn in is off screen: drawn at once, it is still a small drawing. */
const WAIT_CHARS = 4000;

export interface StreamedMarkdownOptions {
  /** Class of the elements finished blocks are kept in (the style sheet skips them off screen); none keeps them in the element itself. */
  chunkClass?: string;
  /** Markdown to sanitised HTML; `renderMarkdown` unless given. */
  render?: (markdown: string) => string;
}

export class StreamedMarkdown {
  readonly el: HTMLElement;
  private readonly chunkClass: string | null;
  private readonly render: (markdown: string) => string;
  /** What `render` gives, as nodes to draw. */
  private readonly nodes: (markdown: string) => DocumentFragment;
  /** Length of the text already drawn as finished blocks. */
  private committed = 0;
  /** Nodes of the open last block. */
  private tail: Node[] = [];
  /** With chunks, the one the open block is drawn in, and how much source text of finished blocks it holds. */
  private chunk: HTMLElement | null = null;
  private chunkChars = 0;
  /** Whether the engine skips the open chunk, being off screen; drawing into it then waits. */
  private hidden = false;
  /** The text last handed in while the open chunk was skipped, not yet drawn. */
  private waiting: string | null = null;
  private lastText: string | null = null;
  private finished = false;
  /** Whether a finished block drawn may read differently in the whole text. */
  private tied = false;

  constructor(el: HTMLElement, options: StreamedMarkdownOptions = {}) {
    this.el = el;
    this.chunkClass = options.chunkClass ?? null;
    this.render = options.render ?? renderMarkdown;
    const render = this.render;
    this.nodes = options.render ? (markdown) => htmlNodes(render(markdown)) : renderMarkdownNodes;
  }

  /** Draws a streaming text; a text that does not continue the last one starts over. */
  update(text: string): void {
    if (text === this.lastText && !this.finished) return;
    const carriesOn = !this.finished && this.lastText !== null && continues(this.lastText, text, this.committed);
    // What is drawn into a chunk the engine skips shows nowhere until the
    // chunk comes near the screen; the text waits for that, or until so much
    // has come that drawing it all at once would no longer be small.
    if (carriesOn && this.hidden && text.length - this.lastText!.length < WAIT_CHARS) {
      this.waiting = text;
      return;
    }
    this.waiting = null;
    if (!carriesOn) this.reset();
    this.lastText = text;
    const rest = text.slice(this.committed);
    const split = splitBlocks(rest);
    let done: Node[] = [];
    let open: Node[];
    if (split.finished > 0) {
      if (split.ties) this.tied = true;
      const together = split.elements !== null ? cutBeforeOpenBlock(this.nodes(rest), split.elements) : null;
      if (together) {
        done = Array.from(together.head.childNodes);
        open = Array.from(together.tail.childNodes);
      } else {
        done = Array.from(this.nodes(rest.slice(0, split.finished)).childNodes);
        open = this.openBlock(rest.slice(split.finished), split.openFence);
      }
      this.committed += split.finished;
    } else {
      open = this.openBlock(rest, split.openFence);
    }
    // The blocks finished now are mostly the open block drawn last time:
    // drawn over it, they keep what already reads the same.
    const next = done.concat(open);
    if (next.length === 0 && this.tail.length === 0) return;
    const drawn = patchNodes(this.openChunk(), this.tail, next);
    this.tail = drawn.slice(done.length);
    if (done.length > 0) this.keep(split.finished);
  }

  /** Draws the final text: exactly what one render of the whole text gives. */
  finish(text: string): void {
    if (this.finished && text === this.lastText) return;
    if (this.canFinishInPlace(text)) {
      this.dropTail();
      // The chunks give way to the blocks they hold; the engine lays those
      // out again, but nothing is rendered again.
      if (this.chunkClass !== null) for (const chunk of Array.from(this.el.children)) chunk.replaceWith(...Array.from(chunk.childNodes));
      this.el.append(htmlNodes(this.render(text.slice(this.committed))));
    } else {
      this.el.innerHTML = this.render(text);
    }
    this.tail = [];
    this.chunk = null;
    this.chunkChars = 0;
    this.hidden = false;
    this.waiting = null;
    this.committed = 0;
    this.lastText = text;
    this.finished = true;
  }

  /**
   * Whether the blocks drawn, with the rest rendered as the last block, are
   * the whole text's render (once out of their chunks): the text carries
   * on from what is drawn, no block outside code holds a link definition
   * (`]:`) or raw HTML or an autolink (`<`), and the text holds no carriage
   * return (which the whole render turns into line feeds before it splits the
   * blocks).
   */
  private canFinishInPlace(text: string): boolean {
    if (this.finished || this.lastText === null || this.tied) return false;
    if (!text.startsWith(this.lastText) || text.includes('\r')) return false;
    const rest = blockTokens(text.slice(this.committed));
    return rest !== null && !rest.some(ties);
  }

  private reset(): void {
    this.el.textContent = '';
    this.tied = false;
    this.tail = [];
    this.chunk = null;
    this.chunkChars = 0;
    this.hidden = false;
    this.waiting = null;
    this.committed = 0;
    this.finished = false;
  }

  /**
   * The element the open block is drawn in: the element itself, or with
   * chunks the last chunk, so that while that chunk is off screen the engine
   * skips the drawing altogether.
   */
  private openChunk(): HTMLElement {
    if (this.chunkClass === null) return this.el;
    if (!this.chunk) {
      const chunk = document.createElement('div');
      chunk.className = this.chunkClass;
      // The engine says when it starts or stops skipping the chunk (where it
      // cannot, the chunk counts as shown and every text is drawn at once).
      chunk.addEventListener('contentvisibilityautostatechange', (e) => {
        if (chunk !== this.chunk) return;
        this.hidden = (e as Event & { skipped?: boolean }).skipped === true;
        if (!this.hidden && this.waiting !== null) this.update(this.waiting);
      });
      this.chunk = chunk;
      this.chunkChars = 0;
      this.hidden = false;
      this.el.append(chunk);
    }
    return this.chunk;
  }

  /**
   * Counts finished blocks into the open chunk; once they hold enough text,
   * the open block moves on into a new chunk, so the nodes a frame may lay
   * out stay few however long the answer grows.
   */
  private keep(chars: number): void {
    if (this.chunkClass === null) return;
    this.chunkChars += chars;
    if (this.chunkChars < CHUNK_CHARS) return;
    this.chunk = null;
    this.openChunk().append(...this.tail);
  }

  private dropTail(): void {
    for (const n of this.tail) n.parentNode?.removeChild(n);
    this.tail = [];
  }

  /** The nodes of the open last block: a code block whose fence is open as plain text, any other rendered. */
  private openBlock(text: string, openFence: OpenFence | null): Node[] {
    if (!text) return [];
    if (openFence) return [plainCode(openFence.code)];
    return Array.from(this.nodes(text).childNodes);
  }
}

/**
 * Makes PARENT's nodes OLD read as NEXT (nodes of a fragment): a node that is
 * the same element (tag and attributes) or also text stays and has its own
 * children patched, any other is replaced; nodes left over go, new ones are
 * appended. Answers the nodes now in place. A paragraph that grows
 * by some words has only its text changed, not its elements made anew, so
 * the engine restyles nothing and lays out only that paragraph again.
 */
function patchNodes(parent: Node, old: readonly Node[], next: readonly Node[]): Node[] {
  const out: Node[] = [];
  const shared = Math.min(old.length, next.length);
  for (let i = 0; i < shared; i++) {
    const a = old[i];
    const b = next[i];
    if (patchNode(a, b)) {
      out.push(a);
    } else {
      parent.replaceChild(b, a);
      out.push(b);
    }
  }
  for (let i = shared; i < old.length; i++) parent.removeChild(old[i]);
  for (let i = shared; i < next.length; i++) {
    parent.appendChild(next[i]);
    out.push(next[i]);
  }
  return out;
}

/** Patches A into B when A can stay; false when it must be replaced. */
function patchNode(a: Node, b: Node): boolean {
  if (a.nodeType !== b.nodeType) return false;
  if (a.nodeType === Node.TEXT_NODE || a.nodeType === Node.COMMENT_NODE) {
    const was = (a as CharacterData).data;
    const now = (b as CharacterData).data;
    if (was === now) return true;
    if (now.startsWith(was)) (a as CharacterData).appendData(now.slice(was.length));
    else (a as CharacterData).data = now;
    return true;
  }
  if (a.nodeType !== Node.ELEMENT_NODE || !sameElement(a as Element, b as Element)) return false;
  patchNodes(a, Array.from(a.childNodes), Array.from(b.childNodes));
  return true;
}

function sameElement(a: Element, b: Element): boolean {
  if (a.tagName !== b.tagName || a.namespaceURI !== b.namespaceURI) return false;
  const attrs = a.attributes;
  if (attrs.length !== b.attributes.length) return false;
  for (let i = 0; i < attrs.length; i++) {
    if (b.getAttributeNS(attrs[i].namespaceURI, attrs[i].localName) !== attrs[i].value) return false;
  }
  return true;
}

/** A code block shown as it streams: the chat block's markup around plain text. */
function plainCode(code: string): HTMLElement {
  const pre = document.createElement('pre');
  pre.className = 'ask-code';
  const el = document.createElement('code');
  el.className = 'hljs language-plaintext';
  el.textContent = code;
  pre.append(el);
  return pre;
}

/**
 * Whether `next` carries on from `prev`: a streamed answer only grows, and a
 * retry starts it again from nothing. Compared where it is cheap (the start
 * and the end of what is drawn as finished), not character by character.
 */
function continues(prev: string, next: string, committed: number): boolean {
  if (next.length < prev.length) return false;
  const head = Math.min(64, committed);
  if (next.slice(0, head) !== prev.slice(0, head)) return false;
  return committed === 0 || next.charCodeAt(committed - 1) === prev.charCodeAt(committed - 1);
}

/**
 * A render of finished blocks and the open last one, cut before the open
 * block's element: each block renders as one element and a line break, so the
 * first part is what the finished blocks render as alone. Null unless it holds
 * COUNT elements and that one.
 */
function cutBeforeOpenBlock(frag: DocumentFragment, count: number): { head: DocumentFragment; tail: DocumentFragment } | null {
  if (frag.childElementCount !== count + 1) return null;
  const tail = document.createDocumentFragment();
  for (let n: ChildNode | null = frag.lastElementChild; n; ) {
    const next: ChildNode | null = n.nextSibling;
    tail.append(n);
    n = next;
  }
  return { head: frag, tail };
}


interface OpenFence {
  code: string;
}

export interface BlockSplit {
  /** How much of the text is made of finished top-level blocks. */
  finished: number;
  /** Whether one of those may render differently in a longer text (see `ties`). */
  ties: boolean;
  /**
   * How many elements those render as, when each of them and the open last
   * block render as one element (and a line break) and nothing ties them:
   * the finished blocks and the open one can then be rendered in one go.
   */
  elements: number | null;
  /** The last block, when it is a fenced code block whose closing fence has not come. */
  openFence: OpenFence | null;
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

function isOpenFence(token: Token): boolean {
  if (token.type !== 'code') return false;
  const raw = token.raw;
  const opener = FENCE.exec(raw)?.[1];
  if (!opener) return false;
  const lines = raw.replace(/\n+$/, '').split('\n');
  if (lines.length < 2) return true;
  const close = FENCE.exec(lines[lines.length - 1]);
  return !(close && close[1][0] === opener[0] && close[1].length >= opener.length && /^\s*$/.test(lines[lines.length - 1].slice(close[0].length)));
}

function blockTokens(text: string): Token[] | null {
  try {
    return new Lexer({ gfm: true, breaks: false }).blockTokens(text, []);
  } catch {
    return null;
  }
}

/**
 * Whether a block may tie itself to others: raw HTML (or an autolink) whose
 * elements the whole text's parse can carry into the next block, or a link
 * definition that changes references elsewhere. A code block's "<" and "]:"
 * are only text.
 */
function ties(token: Token): boolean {
  return token.type !== 'code' && (token.raw.includes('<') || token.raw.includes(']:'));
}

const NONE: BlockSplit = { finished: 0, ties: false, elements: null, openFence: null };

/** Block kinds that render as exactly one element. */
const ONE_ELEMENT = new Set(['paragraph', 'heading', 'list', 'code', 'blockquote', 'hr', 'table']);

/**
 * Every top-level block but the last one that holds something is finished.
 * 0 when the lexer's pieces do not add up to the text (the whole text is then
 * drawn as the open block).
 */
export function splitBlocks(text: string): BlockSplit {
  const tokens = blockTokens(text);
  if (!tokens) return NONE;
  let last = tokens.length - 1;
  while (last >= 0 && tokens[last].type === 'space') last--;
  if (last < 0) return NONE;
  let length = 0;
  let tied = false;
  let elements: number | null = 0;
  for (let i = 0; i < last; i++) {
    const token = tokens[i];
    const raw = token.raw;
    if (typeof raw !== 'string' || !text.startsWith(raw, length)) return NONE;
    length += raw.length;
    if (ties(token)) tied = true;
    if (elements !== null && token.type !== 'space') elements = ONE_ELEMENT.has(token.type) ? elements + 1 : null;
  }
  const openFence = isOpenFence(tokens[last]) && text.endsWith(tokens[last].raw)
    ? { code: (tokens[last] as Token & { text: string }).text }
    : null;
  if (tied || openFence || ties(tokens[last]) || !ONE_ELEMENT.has(tokens[last].type)) elements = null;
  return { finished: last > 0 ? length : 0, ties: tied, elements, openFence };
}

/** How much of `text` is made of finished top-level blocks. */
export function finishedLength(text: string): number {
  return splitBlocks(text).finished;
}
