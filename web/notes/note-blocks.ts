// The body of a note as blocks, and back. The reader takes lines from the top
// and makes one block per rule that applies; whatever matches no rule is a
// paragraph and is written back exactly as it was read. The writer's output
// is a fixed point: reading it and writing again gives the same text.

import { htmlToInline, inlineToHtml } from './inline-markdown';
import { normalizeLineEnds, splitFrontmatter } from './note-frontmatter';

export type BlockType =
  | 'paragraph'
  | 'h1'
  | 'h2'
  | 'h3'
  | 'bullet'
  | 'numbered'
  | 'todo'
  | 'toggle'
  | 'quote'
  | 'callout'
  | 'code'
  | 'divider'
  | 'image'
  | 'table';

/** The block types in the order the editor offers them. */
export const BLOCK_TYPES: readonly BlockType[] = [
  'paragraph',
  'h1',
  'h2',
  'h3',
  'bullet',
  'numbered',
  'todo',
  'toggle',
  'quote',
  'callout',
  'code',
  'divider',
  'image',
  'table',
];

const TEXT_TYPES: ReadonlySet<string> = new Set(['paragraph', 'h1', 'h2', 'h3', 'bullet', 'numbered', 'todo', 'quote']);
const LIST_TYPES: ReadonlySet<string> = new Set(['bullet', 'numbered', 'todo']);

/** Paragraphs, headings, list items and quotes: blocks whose text is one editable field. */
export function isTextType(type: string): boolean {
  return TEXT_TYPES.has(type);
}

/** Bullets, numbered and to-do items: written on consecutive lines. */
export function isListType(type: string): boolean {
  return LIST_TYPES.has(type);
}

/** A table column's alignment, as its separator cell spells it: ":---", ":---:", "---:" or "---". */
export type ColumnAlign = 'left' | 'center' | 'right' | 'none';

/**
 * One block of a note. Fields that do not belong to the type are absent and
 * never written. `rows` holds a table's cells (first row the header), a
 * toggle's body as one cell, or an image's alternative text as one cell.
 */
export interface Block {
  id: string;
  type: BlockType;
  text: string;
  depth?: number;
  checked?: boolean;
  lang?: string;
  /** Callout: the kind between "[!" and "]" in its own case; absent for "NOTE", which callouts made here are. */
  kind?: string;
  emoji?: string;
  color?: string;
  collapsed?: boolean;
  rows?: string[][];
  /** Table: each column's alignment, up to the last aligned one (columns past it have none); absent when none is. */
  align?: ColumnAlign[];
}

export interface BlockDocument {
  frontmatter: string;
  blocks: Block[];
}

let idCounter = 0;

/** An id unique for the page's lifetime; never stored in the file. */
export function newBlockId(): string {
  idCounter++;
  return 'b' + Date.now().toString(36) + '-' + idCounter.toString(36);
}

// ---------------------------------------------------------------------------
// Line rules

const TOGGLE_OPEN = /^<details(\s+open)?>\s*$/i;
const SUMMARY = /^<summary>([\s\S]*)<\/summary>\s*$/i;
const TOGGLE_CLOSE = /^<\/details>\s*$/i;
const DIVIDER = /^(?:-{3,}|\*{3,}|_{3,})\s*$/;
const HEADING = /^#{1,3}\s/;
const CALLOUT_HEAD = /^>\s*\[!(\w+)\]\s*/;
const CALLOUT_KIND = /^\w+$/;
const DEFAULT_KIND = 'NOTE';
const CALLOUT_COLOR = /\bcolor=([A-Za-z]+)\b/g;
// An address in angle brackets may hold any ")" and blanks; "\\", "\<" and
// "\>" stand for themselves there.
const IMAGE_ANGLE = /^!\[([^\]]*)\]\(<((?:[^<>\\\n]|\\[\s\S])*)>\)\s*$/;
const TODO = /^([ \t]*)[-*+]\s+\[([ xX])\]\s+([\s\S]*)$/;
const BULLET = /^([ \t]*)[-*+]\s+([\s\S]*)$/;
const NUMBERED = /^([ \t]*)\d+[.)]\s+([\s\S]*)$/;
const SEPARATOR = /^[\s:|-]*$/;

function isBlank(line: string): boolean {
  return line.trim() === '';
}

function isPipeRow(line: string): boolean {
  const t = line.trim();
  return t.startsWith('|') && t.endsWith('|');
}

function isSeparatorRow(line: string): boolean {
  return SEPARATOR.test(line) && line.includes('-');
}

/**
 * The alignments a separator row gives the table's columns: a colon at the
 * start of a cell aligns left, at the end right, at both ends centre. Cells
 * past the last column describe no column and are dropped.
 */
function readAlign(separator: string, columns: number): ColumnAlign[] | undefined {
  if (!separator.includes(':')) return undefined;
  let t = separator.trim();
  if (t.startsWith('|')) t = t.slice(1);
  if (t.endsWith('|')) t = t.slice(0, -1);
  const cells = t.split('|');
  const align: ColumnAlign[] = [];
  let last = -1;
  for (let c = 0; c < columns && c < cells.length; c++) {
    const cell = cells[c].trim();
    const left = cell.startsWith(':');
    const right = cell.length > 1 && cell.endsWith(':');
    align.push(left && right ? 'center' : left ? 'left' : right ? 'right' : 'none');
    if (left || right) last = c;
  }
  return last < 0 ? undefined : align.slice(0, last + 1);
}

/** Whether every ")" in the text closes an earlier "(" (an unclosed "(" is fine). */
function parensClose(text: string): boolean {
  let open = 0;
  for (let p = 0; p < text.length; p++) {
    const c = text.charCodeAt(p);
    if (c === 40) open++;
    else if (c === 41 && --open < 0) return false;
  }
  return true;
}

/**
 * An image line: "![", alternative text without "]", "](", the address, ")"
 * and optional blanks. The address may hold ")" where it closes an earlier
 * "(" (‘vault://files/Report (1).png’), so two images on one line stay a
 * paragraph; any other address is written in angle brackets.
 */
function readImage(line: string): { address: string; alt: string } | undefined {
  if (!line.startsWith('![')) return undefined;
  const angle = IMAGE_ANGLE.exec(line);
  if (angle) return { alt: angle[1], address: angle[2].replace(/\\([\\<>])/g, '$1').trim() };
  const altEnd = line.indexOf(']', 2);
  if (altEnd < 0 || line[altEnd + 1] !== '(') return undefined;
  let end = line.length;
  while (end > 0 && /\s/.test(line[end - 1])) end--;
  if (end < altEnd + 3 || line[end - 1] !== ')') return undefined;
  const address = line.slice(altEnd + 2, end - 1);
  if (!parensClose(address)) return undefined;
  return { alt: line.slice(2, altEnd), address: address.trim() };
}

/** Two characters of indentation per level; a tab counts as two. */
export function listDepth(indent: string): number {
  let count = 0;
  for (const ch of indent) count += ch === '\t' ? 2 : 1;
  return Math.floor(count / 2);
}

/** Whether a line ends a paragraph by beginning another block. */
export function startsBlock(line: string): boolean {
  return (
    line.startsWith('```') ||
    /^<details/i.test(line) ||
    DIVIDER.test(line) ||
    HEADING.test(line) ||
    line.startsWith('>') ||
    readImage(line) !== undefined ||
    BULLET.test(line) ||
    NUMBERED.test(line) ||
    isPipeRow(line)
  );
}

/** The cells of a pipe row; "\|" is a bar inside a cell. */
export function splitTableRow(line: string): string[] {
  let t = line.trim();
  if (t.startsWith('|')) t = t.slice(1);
  if (t.endsWith('|')) t = t.slice(0, -1);
  const cells: string[] = [];
  let start = 0;
  for (let p = t.indexOf('|'); p >= 0; p = t.indexOf('|', p + 1)) {
    if (p > 0 && t[p - 1] === '\\') continue;
    cells.push(t.slice(start, p));
    start = p + 1;
  }
  cells.push(t.slice(start));
  return cells.map((cell) => (cell.includes('\\|') ? cell.replace(/\\\|/g, '|') : cell).trim());
}

function stripQuoteMark(line: string): string {
  const rest = line.slice(1);
  return /^\s/.test(rest) ? rest.slice(1) : rest;
}

function trimLineEnds(text: string, leading: boolean): string {
  let start = 0;
  let end = text.length;
  if (leading) while (start < end && text[start] === '\n') start++;
  while (end > start && text[end - 1] === '\n') end--;
  return text.slice(start, end);
}

function makeBlock(type: BlockType, text: string, fields?: Partial<Block>): Block {
  return { id: newBlockId(), type, text, ...fields };
}

function listFields(indent: string): Partial<Block> {
  const depth = listDepth(indent);
  return depth > 0 ? { depth } : {};
}

/** Emoji and colour of a callout header's rest; the colour is the last "color=" word (the writer puts it last). */
function calloutFields(rest: string): Partial<Block> {
  let found: RegExpExecArray | undefined;
  CALLOUT_COLOR.lastIndex = 0;
  for (let m = CALLOUT_COLOR.exec(rest); m; m = CALLOUT_COLOR.exec(rest)) found = m;
  const fields: Partial<Block> = {};
  let remaining = rest;
  if (found) {
    fields.color = found[1];
    remaining = rest.slice(0, found.index) + rest.slice(found.index + found[0].length);
  }
  const emoji = remaining.trim();
  if (emoji !== '') fields.emoji = emoji;
  return fields;
}

/** The blocks of a note body, possibly none. */
export function markdownToBlocks(body: string): Block[] {
  const lines = normalizeLineEnds(body).split('\n');
  const n = lines.length;
  const blocks: Block[] = [];
  let i = 0;
  while (i < n) {
    const line = lines[i];
    if (isBlank(line)) {
      i++;
      continue;
    }

    if (line.startsWith('```')) {
      const lang = line.slice(3).trim();
      const code: string[] = [];
      i++;
      while (i < n && !/^```\s*$/.test(lines[i])) code.push(lines[i++]);
      if (i < n) i++;
      blocks.push(makeBlock('code', code.join('\n'), lang !== '' ? { lang } : {}));
      continue;
    }

    const toggle = TOGGLE_OPEN.exec(line);
    if (toggle) {
      i++;
      let summary = '';
      const summaryLine = i < n ? SUMMARY.exec(lines[i]) : null;
      if (summaryLine) {
        // An empty summary is read too, or "<summary></summary>" would move into the body on every save.
        summary = htmlToInline(summaryLine[1]);
        i++;
      }
      const inner: string[] = [];
      while (i < n && !TOGGLE_CLOSE.test(lines[i])) inner.push(lines[i++]);
      if (i < n) i++;
      blocks.push(makeBlock('toggle', summary, { collapsed: toggle[1] === undefined, rows: [[trimLineEnds(inner.join('\n'), true)]] }));
      continue;
    }

    if (DIVIDER.test(line)) {
      blocks.push(makeBlock('divider', ''));
      i++;
      continue;
    }

    if (HEADING.test(line)) {
      const level = line.startsWith('###') ? 3 : line.startsWith('##') ? 2 : 1;
      blocks.push(makeBlock(level === 1 ? 'h1' : level === 2 ? 'h2' : 'h3', line.slice(level).trim()));
      i++;
      continue;
    }

    const callout = CALLOUT_HEAD.exec(line);
    if (callout) {
      const fields = calloutFields(line.slice(callout[0].length));
      if (callout[1] !== DEFAULT_KIND) fields.kind = callout[1];
      const text: string[] = [];
      i++;
      while (i < n && lines[i].startsWith('>')) text.push(stripQuoteMark(lines[i++]));
      blocks.push(makeBlock('callout', trimLineEnds(text.join('\n'), false), fields));
      continue;
    }

    if (line.startsWith('>')) {
      const text = [stripQuoteMark(line)];
      i++;
      while (i < n && lines[i].startsWith('>') && !CALLOUT_HEAD.test(lines[i])) text.push(stripQuoteMark(lines[i++]));
      blocks.push(makeBlock('quote', text.join('\n')));
      continue;
    }

    const image = readImage(line);
    if (image) {
      blocks.push(makeBlock('image', image.address, { rows: [[image.alt]] }));
      i++;
      continue;
    }

    const todo = TODO.exec(line);
    if (todo) {
      blocks.push(makeBlock('todo', todo[3], { ...listFields(todo[1]), checked: todo[2] !== ' ' }));
      i++;
      continue;
    }

    const bullet = BULLET.exec(line);
    if (bullet) {
      blocks.push(makeBlock('bullet', bullet[2], listFields(bullet[1])));
      i++;
      continue;
    }

    const numbered = NUMBERED.exec(line);
    if (numbered) {
      blocks.push(makeBlock('numbered', numbered[2], listFields(numbered[1])));
      i++;
      continue;
    }

    if (isPipeRow(line) && i + 1 < n && isSeparatorRow(lines[i + 1])) {
      const separator = lines[i + 1];
      const rows = [splitTableRow(line)];
      i += 2;
      while (i < n && isPipeRow(lines[i])) rows.push(splitTableRow(lines[i++]));
      let columns = 1;
      for (const row of rows) if (row.length > columns) columns = row.length;
      const align = readAlign(separator, columns);
      blocks.push(makeBlock('table', '', align ? { rows, align } : { rows }));
      continue;
    }

    const text = [line];
    i++;
    while (i < n && !isBlank(lines[i]) && !startsBlock(lines[i])) text.push(lines[i++]);
    blocks.push(makeBlock('paragraph', text.join('\n')));
  }
  return blocks;
}

// ---------------------------------------------------------------------------
// Writer

function prefixLines(text: string, prefix: string): string {
  return text
    .split('\n')
    .map((line) => prefix + line)
    .join('\n');
}

/** An image address as the reader takes it back: as it is where it can be, else in angle brackets. */
function imageAddress(address: string): string {
  if (parensClose(address) && !address.startsWith('<')) return address;
  return '<' + address.replace(/[\\<>]/g, (c) => '\\' + c) + '>';
}

function alignMark(align: ColumnAlign | undefined): string {
  switch (align) {
    case 'left':
      return ':---';
    case 'center':
      return ':---:';
    case 'right':
      return '---:';
    default:
      return '---';
  }
}

/**
 * A pipe table: padded to the widest row, "|" in a cell as "\|", and a line
 * end inside a cell as one blank (a raw line end would end the row). The
 * separator holds one "---" per column, with the colons of its alignment.
 */
export function tableToMarkdown(rows: readonly (readonly string[])[], align?: readonly ColumnAlign[]): string {
  if (rows.length === 0) return '';
  const columns = Math.max(1, ...rows.map((row) => row.length));
  const line = (row: readonly string[]) => {
    const cells: string[] = [];
    for (let c = 0; c < columns; c++) {
      const cell = row[c] ?? '';
      cells.push(/[|\r\n]/.test(cell) ? cell.replace(/(?:\r\n|\r|\n)+/g, ' ').replace(/\|/g, '\\|') : cell);
    }
    return '| ' + cells.join(' | ') + ' |';
  };
  const marks: string[] = [];
  for (let c = 0; c < columns; c++) marks.push(alignMark(align?.[c]));
  const out = [line(rows[0]), '| ' + marks.join(' | ') + ' |'];
  for (let r = 1; r < rows.length; r++) out.push(line(rows[r]));
  return out.join('\n');
}

/** The lines of one block. */
export function blockToMarkdown(block: Block): string {
  const text = block.text ?? '';
  const depth = block.depth ?? 0;
  const indent = Number.isFinite(depth) && depth > 0 ? '  '.repeat(Math.floor(depth)) : '';
  switch (block.type) {
    case 'h1':
      return '# ' + text;
    case 'h2':
      return '## ' + text;
    case 'h3':
      return '### ' + text;
    case 'bullet':
      return indent + '- ' + text;
    case 'numbered':
      return indent + '1. ' + text;
    case 'todo':
      return indent + '- [' + (block.checked ? 'x' : ' ') + '] ' + text;
    case 'quote':
      return prefixLines(text, '> ');
    case 'callout': {
      // A kind the reader could not take back would turn the callout into a quote.
      const kind = block.kind && CALLOUT_KIND.test(block.kind) ? block.kind : DEFAULT_KIND;
      let head = '> [!' + kind + ']';
      if (block.emoji) head += ' ' + block.emoji;
      if (block.color) head += ' color=' + block.color;
      return text !== '' ? head + '\n' + prefixLines(text, '> ') : head;
    }
    case 'toggle': {
      const inner = (block.rows?.[0]?.[0] ?? '').trim();
      const head = '<details' + (block.collapsed ? '' : ' open') + '>\n<summary>' + inlineToHtml(text) + '</summary>';
      return head + (inner !== '' ? '\n\n' + inner + '\n' : '\n') + '</details>';
    }
    case 'code':
      return '```' + (block.lang ?? '') + '\n' + text + '\n```';
    case 'divider':
      return '---';
    case 'image':
      return '![' + (block.rows?.[0]?.[0] ?? '') + '](' + imageAddress(text) + ')';
    case 'table':
      return tableToMarkdown(block.rows ?? [], block.align);
    default:
      return text;
  }
}

/**
 * The body text: one blank line between blocks, none between list items, no
 * final line end. A leading divider is written "***", since "---" as the first
 * line would open front matter. `write` gives one block's lines
 * (`blockToMarkdown`, or a caller's memo of it).
 */
export function blocksToMarkdown(blocks: readonly Block[], write: (block: Block) => string = blockToMarkdown): string {
  const parts: string[] = [];
  for (let k = 0; k < blocks.length; k++) {
    const block = blocks[k];
    if (k > 0) parts.push(isListType(blocks[k - 1].type) && isListType(block.type) ? '\n' : '\n\n');
    parts.push(k === 0 && block.type === 'divider' ? '***' : write(block));
  }
  return parts.join('');
}

/** A note file as a document; an empty body gives one empty paragraph. */
export function parseBlockDocument(fileText: string): BlockDocument {
  const { frontmatter, body } = splitFrontmatter(fileText);
  const blocks = markdownToBlocks(body);
  if (blocks.length === 0) blocks.push(makeBlock('paragraph', ''));
  return { frontmatter, blocks };
}

/** The file text of a document: front matter (when not blank), a blank line, the body and one final LF. */
export function composeBlockDocument(frontmatter: string, blocks: readonly Block[], write: (block: Block) => string = blockToMarkdown): string {
  return fileOfBody(frontmatter, blocksToMarkdown(blocks, write));
}

/** The file text around a written body: the front matter when it is not blank, and one final LF. */
export function fileOfBody(frontmatter: string, body: string): string {
  if (frontmatter.trim() !== '') return '---\n' + frontmatter + '\n---\n\n' + body + (body !== '' ? '\n' : '');
  return body !== '' ? body + '\n' : '';
}
