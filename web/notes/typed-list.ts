// A typed list: a small spreadsheet kept in the vault as one markdown file.
// Front matter names the list and types its columns, free text may follow,
// and a pipe table holds the rows, so any markdown reader shows it as a
// table. The writer's output reads back to the same list, and writing what
// was read is a fixed point.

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
  for (const line of frontmatter?.split('\n') ?? []) {
    const start = line.trimStart();
    if (start.startsWith('list:') && start.length > 5) {
      title = start.slice(5).trim();
      continue;
    }
    const column = readColumnLine(line);
    if (column) columns.push(column);
  }

  const lines = tablePart.split('\n');
  let header = -1;
  for (let i = 0; i + 1 < lines.length; i++) {
    if (isTableLine(lines[i]) && isSeparatorLine(lines[i + 1])) {
      header = i;
      break;
    }
  }
  const list: TypedList = { title: title ?? fallbackTitle ?? '', columns, rows: [], body: '' };
  if (header < 0) {
    list.body = tablePart.trim();
    return list;
  }

  list.body = lines.slice(0, header).join('\n').trim();
  if (columns.length === 0) {
    for (const cell of splitListRow(lines[header])) columns.push({ name: cleanColumnName(cell) || 'Column', type: 'text' });
  }
  const width = columns.length;
  const footer: string[] = [];
  for (let i = header + 2; i < lines.length; i++) {
    const line = lines[i];
    if (!isTableLine(line)) {
      footer.push(line);
      continue;
    }
    const cells = splitListRow(line);
    const row = cells.length > width ? cells.slice(0, width) : cells;
    while (row.length < width) row.push('');
    list.rows.push(row);
  }
  const after = footer.join('\n').trim();
  if (after !== '') list.footer = after;
  return list;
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
  const out: string[] = ['---', 'list: ' + singleLine(list.title ?? ''), 'columns:'];
  const columns = list.columns ?? [];
  for (const column of columns) {
    const type = normalizeColumnType(column.type);
    let line = '  - {name: ' + cleanColumnName(column.name) + ', type: ' + type;
    if (type === 'select' && column.options && column.options.length > 0) {
      line += ', options: ' + column.options.map(singleLine).join('|');
    }
    out.push(line + '}');
  }
  out.push('---');
  const body = list.body ?? '';
  const footer = list.footer ?? '';
  if (columns.length === 0) {
    if (body !== '') out.push(body);
    if (footer !== '') out.push('', footer);
    return out.join('\n') + '\n';
  }
  if (body !== '') out.push(body, '');
  out.push('| ' + columns.map((column) => escapeCell(column.name || 'Column')).join(' | ') + ' |');
  out.push('| ' + columns.map(() => '---').join(' | ') + ' |');
  let text = out.join('\n') + '\n';
  const width = columns.length;
  for (const row of list.rows ?? []) {
    let line = '|';
    for (let c = 0; c < width; c++) line += ' ' + escapeCell(row[c]) + ' |';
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
