// A typed list: a small spreadsheet kept in the vault as one markdown file.
// Front matter names the list and types its columns, free text may follow,
// and a pipe table holds the rows, so any markdown reader shows it as a
// table. The writer's output reads back to the same list, and writing what
// was read is a fixed point. What the list does not use of a file written
// elsewhere (other front-matter lines, cells past the last column) is kept
// and written back.

export const COLUMN_TYPES = ['text', 'number', 'money', 'date', 'checkbox', 'select', 'url'] as const;

export type ColumnType = (typeof COLUMN_TYPES)[number];

export const COLUMN_TYPE_LABELS: Readonly<Record<ColumnType, string>> = {
  text: 'Text',
  number: 'Number',
  money: 'Money',
  date: 'Date',
  checkbox: 'Checkbox',
  select: 'Select',
  url: 'URL',
};

export interface ListColumn {
  /** Never holds braces, bars or commas, runs of blanks or outer blanks (see `cleanColumnName`). */
  name: string;
  type: ColumnType;
  /** Choices of a select column; present only when not empty. */
  options?: string[];
}

/**
 * Front-matter lines a list does not use (other keys, comments, blank lines),
 * character for character, by where they stood: before the list's own lines
 * (its title and its columns), between the two, and after them.
 */
export interface OtherFrontmatter {
  before: string[];
  between: string[];
  after: string[];
}

/**
 * Table cells past the last column: the header's, and each stored row's by
 * its index (a row without any has an empty list or none). They are written
 * after the known cells, so a reader that knows more columns sees them again.
 */
export interface ExtraCells {
  header: string[];
  rows: string[][];
}

export interface TypedList {
  title: string;
  columns: ListColumn[];
  /** One cell text per column, in column order. */
  rows: string[][];
  /** Free text between the front matter and the table, carried through unchanged. */
  body: string;
  /**
   * Text that a hand-edited file holds below the table's first row (lines
   * that are not table lines). It is written back after the table instead of
   * being dropped on the next save; present only when not empty.
   */
  footer?: string;
  /** Present only when the front matter holds a line the list does not use. */
  otherFrontmatter?: OtherFrontmatter;
  /** Present only when a row or the header holds a cell past the last column. */
  extraCells?: ExtraCells;
}

/** A column name as the file can hold it: braces, bars and commas become blanks, blank runs one blank, trimmed. */
export function cleanColumnName(text: string): string {
  return (text ?? '')
    .replace(/[{}|,]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** One of the column types, "text" for anything else. */
export function normalizeColumnType(text: string): ColumnType {
  const type = (text ?? '').trim().toLowerCase();
  return (COLUMN_TYPES as readonly string[]).includes(type) ? (type as ColumnType) : 'text';
}

/**
 * One table cell: backslashes doubled, then "|" as "\|", then each run of
 * line ends as one blank (so are lone CRs, which a reader also takes as line
 * ends), then trimmed.
 */
export function escapeCell(text: string | undefined): string {
  const value = text ?? '';
  if (!/[\\|\r\n]/.test(value)) return value.trim();
  return value
    .replace(/\\/g, '\\\\')
    .replace(/\|/g, '\\|')
    .replace(/\r?\n+|\r/g, ' ')
    .trim();
}

/** Cells of one table line. "\\" and "\|" stand for "\" and "|"; every other bar is a border. */
export function splitListRow(line: string): string[] {
  const t = (line ?? '').trim();
  if (!t.includes('\\')) {
    // Without backslashes every bar is a border.
    let inner = t.startsWith('|') ? t.slice(1) : t;
    if (inner.endsWith('|')) inner = inner.slice(0, -1);
    return inner.split('|').map((cell) => cell.trim());
  }
  const cells: string[] = [];
  let cell = '';
  let pieceStart = t.startsWith('|') ? 1 : 0;
  let endsWithBorder = false;
  let p = pieceStart;
  while (p < t.length) {
    const c = t[p];
    if (c === '\\' && (t[p + 1] === '\\' || t[p + 1] === '|')) {
      cell += t.slice(pieceStart, p) + t[p + 1];
      p += 2;
      pieceStart = p;
      endsWithBorder = false;
    } else if (c === '|') {
      cells.push((cell + t.slice(pieceStart, p)).trim());
      cell = '';
      p++;
      pieceStart = p;
      endsWithBorder = true;
    } else {
      p++;
      endsWithBorder = false;
    }
  }
  if (!endsWithBorder || cells.length === 0) cells.push((cell + t.slice(pieceStart)).trim());
  return cells;
}

/** A line whose trimmed text starts with "|". */
export function isTableLine(line: string): boolean {
  return (line ?? '').trim().startsWith('|');
}

const SEPARATOR_CELL = /^:?-+:?$/;
/** The key line of the columns; its value is the column lines, which the writer writes anew. */
const COLUMNS_KEY = /^columns\s*:/;

/** A table line whose every cell is an alignment mark: optional ":", hyphens, optional ":". */
export function isSeparatorLine(line: string): boolean {
  if (!isTableLine(line)) return false;
  return splitListRow(line).every((cell) => SEPARATOR_CELL.test(cell.replace(/\s+/g, '')));
}

function isBlankChar(c: string | undefined): boolean {
  return c !== undefined && /\s/.test(c);
}

function skipBlanks(text: string, from: number): number {
  let p = from;
  while (p < text.length && isBlankChar(text[p])) p++;
  return p;
}

/** For every position, the index of the next character of `chars` at or after it (-1 when none). */
function nextOf(text: string, chars: string): Int32Array {
  const next = new Int32Array(text.length + 1);
  let at = -1;
  next[text.length] = -1;
  for (let p = text.length - 1; p >= 0; p--) {
    if (chars.includes(text[p])) at = p;
    next[p] = at;
  }
  return next;
}

/**
 * The first column pattern in a front-matter line:
 * "- {name: N, type: T}" or "- {name: N, type: T, options: a|b}", blanks
 * allowed around each part. Read by hand: each part ends at the next "," or
 * "}", so a long or broken line costs one pass.
 */
function readColumnLine(line: string): ListColumn | undefined {
  let stop: Int32Array | undefined; // next "," or "}"
  let brace: Int32Array | undefined; // next "}"
  for (let from = 0; ; ) {
    const dash = line.indexOf('-', from);
    if (dash < 0) return undefined;
    from = dash + 1;
    let p = skipBlanks(line, dash + 1);
    if (line[p] !== '{') continue;
    p = skipBlanks(line, p + 1);
    if (!line.startsWith('name:', p)) continue;
    stop ??= nextOf(line, ',}');
    const nameStart = p + 5;
    const nameEnd = stop[nameStart];
    if (nameEnd <= nameStart || line[nameEnd] !== ',') continue;
    p = skipBlanks(line, nameEnd + 1);
    if (!line.startsWith('type:', p)) continue;
    const typeStart = p + 5;
    const typeEnd = stop[typeStart];
    if (typeEnd <= typeStart) continue;
    let options: string[] = [];
    if (line[typeEnd] === ',') {
      p = skipBlanks(line, typeEnd + 1);
      if (!line.startsWith('options:', p)) continue;
      brace ??= nextOf(line, '}');
      const close = brace[p + 8];
      if (close < 0) continue;
      options = line
        .slice(p + 8, close)
        .split('|')
        .map((option) => option.trim())
        .filter((option) => option !== '');
    }
    const column: ListColumn = {
      name: cleanColumnName(line.slice(nameStart, nameEnd)),
      type: normalizeColumnType(line.slice(typeStart, typeEnd)),
    };
    if (options.length > 0) column.options = options;
    return column;
  }
}

/** A list file as a `TypedList`; the fallback title applies when the file names none. */
export function parseTypedList(fileText: string, fallbackTitle: string): TypedList {
  let text = fileText ?? '';
  if (text.includes('\r')) text = text.replace(/\r\n?/g, '\n');

  let frontmatter: string | undefined;
  let tablePart = text;
  if (text.startsWith('---\n')) {
    const close = text.indexOf('\n---', 4);
    if (close >= 0) {
      frontmatter = text.slice(4, close);
      let rest = close + 4;
      if (text[rest] === '\n') rest++;
      tablePart = text.slice(rest);
    }
  }

  let title: string | undefined;
  const columns: ListColumn[] = [];
  // Where the title and the columns stood (their first lines), and every other line.
  let titleAt = -1;
  let columnsAt = -1;
  const others: number[] = [];
  const fmLines = frontmatter?.split('\n') ?? [];
  for (let i = 0; i < fmLines.length; i++) {
    const line = fmLines[i];
    const start = line.trimStart();
    if (start.startsWith('list:') && start.length > 5) {
      title = start.slice(5).trim();
      if (titleAt < 0) titleAt = i;
      continue;
    }
    const column = readColumnLine(line);
    if (column) columns.push(column);
    if (column || COLUMNS_KEY.test(line)) {
      if (columnsAt < 0) columnsAt = i;
      continue;
    }
    others.push(i);
  }
  const other = otherLines(fmLines, others, titleAt, columnsAt);

  const lines = tablePart.split('\n');
  let header = -1;
  for (let i = 0; i + 1 < lines.length; i++) {
    if (isTableLine(lines[i]) && isSeparatorLine(lines[i + 1])) {
      header = i;
      break;
    }
  }
  const list: TypedList = { title: title ?? fallbackTitle ?? '', columns, rows: [], body: '' };
  if (other) list.otherFrontmatter = other;
  if (header < 0) {
    list.body = tablePart.trim();
    return list;
  }

  list.body = lines.slice(0, header).join('\n').trim();
  let extraHeader: string[] = [];
  if (columns.length === 0) {
    for (const cell of splitListRow(lines[header])) columns.push({ name: cleanColumnName(cell) || 'Column', type: 'text' });
  } else {
    extraHeader = cellsPast(splitListRow(lines[header]), columns.length);
  }
  const width = columns.length;
  const footer: string[] = [];
  const extraRows: string[][] = [];
  for (let i = header + 2; i < lines.length; i++) {
    const line = lines[i];
    if (!isTableLine(line)) {
      footer.push(line);
      continue;
    }
    const cells = splitListRow(line);
    let row = cells;
    if (cells.length > width) {
      row = cells.slice(0, width);
      const extra = cellsPast(cells, width);
      if (extra.length > 0) {
        while (extraRows.length < list.rows.length) extraRows.push(NO_CELLS);
        extraRows.push(extra);
      }
    }
    while (row.length < width) row.push('');
    list.rows.push(row);
  }
  if (extraHeader.length > 0 || extraRows.length > 0) list.extraCells = { header: extraHeader, rows: extraRows };
  const after = footer.join('\n').trim();
  if (after !== '') list.footer = after;
  return list;
}

/** The extra cells of the rows without any: one shared empty list, as nothing changes extra cells in place. */
const NO_CELLS: string[] = Object.freeze([]) as unknown as string[];

/** The cells of a table line past the first `width`, without the empty ones at its end (they hold nothing). */
function cellsPast(cells: readonly string[], width: number): string[] {
  let end = cells.length;
  while (end > width && cells[end - 1] === '') end--;
  return end > width ? cells.slice(width, end) : [];
}

/** The front-matter lines at `others`, grouped by where they stood around the title and the columns; none when there are none. */
function otherLines(lines: readonly string[], others: readonly number[], titleAt: number, columnsAt: number): OtherFrontmatter | undefined {
  if (others.length === 0) return undefined;
  const first = titleAt < 0 ? columnsAt : columnsAt < 0 ? titleAt : Math.min(titleAt, columnsAt);
  const second = titleAt < 0 || columnsAt < 0 ? -1 : Math.max(titleAt, columnsAt);
  const other: OtherFrontmatter = { before: [], between: [], after: [] };
  for (const i of others) {
    if (first < 0 || i < first) other.before.push(lines[i]);
    else if (i < second) other.between.push(lines[i]);
    else other.after.push(lines[i]);
  }
  return other;
}

/** A title or option on one line: a line end in it would end the key line and break the front matter. */
function singleLine(text: string): string {
  return /[\r\n]/.test(text) ? text.replace(/\r?\n|\r/g, ' ') : text;
}

/**
 * The list file. A list without columns is written without a table: a header
 * of no cells does not read back as one and would otherwise pile up in the
 * body on every save.
 */
export function serializeTypedList(list: TypedList): string {
  const other = list.otherFrontmatter;
  const out: string[] = ['---'];
  const keep = (lines: readonly string[] | undefined) => {
    for (const line of lines ?? []) out.push(singleLine(line));
  };
  keep(other?.before);
  out.push('list: ' + singleLine(list.title ?? ''));
  keep(other?.between);
  out.push('columns:');
  const columns = list.columns ?? [];
  for (const column of columns) {
    const type = normalizeColumnType(column.type);
    let line = '  - {name: ' + cleanColumnName(column.name) + ', type: ' + type;
    if (type === 'select' && column.options && column.options.length > 0) {
      line += ', options: ' + column.options.map(singleLine).join('|');
    }
    out.push(line + '}');
  }
  keep(other?.after);
  out.push('---');
  const body = list.body ?? '';
  const footer = list.footer ?? '';
  if (columns.length === 0) {
    if (body !== '') out.push(body);
    if (footer !== '') out.push('', footer);
    return out.join('\n') + '\n';
  }
  if (body !== '') out.push(body, '');
  const extra = list.extraCells;
  const header = columns.map((column) => escapeCell(column.name || 'Column'));
  for (const cell of extra?.header ?? []) header.push(escapeCell(cell));
  out.push('| ' + header.join(' | ') + ' |');
  out.push('| ' + header.map(() => '---').join(' | ') + ' |');
  let text = out.join('\n') + '\n';
  const width = columns.length;
  const rows = list.rows ?? [];
  const pastRows = extra?.rows ?? [];
  for (let r = 0; r < rows.length; r++) {
    const row = rows[r];
    let line = '|';
    for (let c = 0; c < width; c++) line += ' ' + escapeCell(row[c]) + ' |';
    const past = r < pastRows.length ? pastRows[r] : undefined;
    if (past) for (const cell of past) line += ' ' + escapeCell(cell) + ' |';
    text += line + '\n';
  }
  return footer !== '' ? text + '\n' + footer + '\n' : text;
}

// ---------------------------------------------------------------------------
// File names and new lists

/** Lower case, each run of characters other than a-z and 0-9 as "-", no "-" at the ends; "list" when empty. */
export function listSlug(title: string): string {
  const slug = (title ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug === '' ? 'list' : slug;
}

export function listPath(slug: string): string {
  return 'lists/' + slug + '.md';
}

/** ‘lists/q3_budget.md’ → ‘Q3 Budget’. */
export function listTitleFromPath(path: string): string {
  const p = path ?? '';
  let name = p.slice(p.lastIndexOf('/') + 1);
  if (name.endsWith('.md')) name = name.slice(0, -3);
  return name.replace(/[-_]+/g, ' ').replace(/[A-Za-z0-9_]+/g, (run) => run[0].toUpperCase() + run.slice(1));
}

/** A list created in the list library: written at once. */
export function newLibraryList(title: string): TypedList {
  return {
    title: (title ?? '').trim(),
    columns: [
      { name: 'Item', type: 'text' },
      { name: 'Done', type: 'checkbox' },
    ],
    rows: [],
    body: '',
  };
}

/** The list shown for a path whose file does not exist yet: written only with the first edit. */
export function missingFileList(path: string, fallbackTitle?: string): TypedList {
  return {
    title: fallbackTitle || listTitleFromPath(path),
    columns: [{ name: 'Item', type: 'text' }],
    rows: [],
    body: '',
  };
}
