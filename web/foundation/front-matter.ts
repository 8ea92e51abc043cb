// The front matter of a markdown file: the key lines between two "---" lines
// at its top. The notes keep and change it as text; the viewer shows its keys
// and values. Only the reading is here.

/** CR LF and lone CR as LF. */
export function normalizeLineEnds(text: string): string {
  return text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text;
}

const KEY_LINE = /^[^\s:#][^:]*:(?:\s|$)/;

/**
 * Whether the lines between the delimiters read as front matter: every line
 * that is not blank, indented, a "#" comment or a "- " item is a key line, and
 * there is at least one key line.
 */
export function looksLikeFrontmatter(candidate: string): boolean {
  let keys = 0;
  for (const line of candidate.split('\n')) {
    if (line.trim() === '' || /^\s/.test(line) || line.startsWith('#') || /^-\s/.test(line)) continue;
    if (!KEY_LINE.test(line)) return false;
    keys++;
  }
  return keys > 0;
}

/**
 * Front matter and body of a markdown file. The first line must be exactly "---";
 * the closing line is the first line from the third on that begins with "---".
 * Its "---" and at most one LF after it are consumed; whatever follows on that
 * line already belongs to the body.
 */
export function splitFrontmatter(fileText: string): { frontmatter: string; body: string } {
  const text = normalizeLineEnds(fileText);
  const none = { frontmatter: '', body: text };
  if (!text.startsWith('---') || (text.length > 3 && text[3] !== '\n')) return none;
  const secondLineEnd = text.indexOf('\n', 4);
  if (secondLineEnd < 0) return none;
  const closing = text.indexOf('\n---', secondLineEnd);
  if (closing < 0) return none;
  const candidate = text.slice(4, closing);
  if (!looksLikeFrontmatter(candidate)) return none;
  let bodyStart = closing + 4;
  if (text[bodyStart] === '\n') bodyStart++;
  return { frontmatter: candidate, body: text.slice(bodyStart) };
}

/** A scalar as written: a JSON string literal when double-quoted and valid, else one quote removed at each end. */
export function unquoteScalar(raw: string): string {
  const text = raw.trim();
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) {
    try {
      const value: unknown = JSON.parse(text);
      if (typeof value === 'string') return value;
    } catch {
      // not a JSON literal: fall through to stripping the quotes
    }
  }
  let start = 0;
  let end = text.length;
  if (text[0] === '"' || text[0] === "'") start = 1;
  if (end > start && (text[end - 1] === '"' || text[end - 1] === "'")) end--;
  return text.slice(start, end);
}

/** One key of a front matter as shown: its name and its value as text. */
export interface FrontmatterEntry {
  key: string;
  value: string;
}

/**
 * The keys of a front matter in order, each with its value as text: an inline
 * value unquoted, an inline list or the "- " items under an empty key joined
 * with ", ", other indented lines under a key joined with a space. Blank and
 * "#" comment lines are skipped.
 */
export function frontmatterEntries(frontmatter: string): FrontmatterEntry[] {
  const out: Array<{ key: string; parts: string[]; inline: string }> = [];
  for (const line of normalizeLineEnds(frontmatter).split('\n')) {
    if (line.trim() === '' || line.startsWith('#')) continue;
    const last = out[out.length - 1];
    if (/^\s/.test(line) || /^-\s/.test(line)) {
      if (!last) continue;
      const item = /^\s*-\s+(.*)$/.exec(line);
      last.parts.push(item ? unquoteScalar(item[1]) : line.trim());
      continue;
    }
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    out.push({ key: line.slice(0, colon).trim(), parts: [], inline: line.slice(colon + 1).trim() });
  }
  return out.map(({ key, parts, inline }) => {
    if (inline.startsWith('[') && inline.endsWith(']')) {
      const items = inline.slice(1, -1).split(',').map(unquoteScalar).filter((t) => t !== '');
      return { key, value: items.join(', ') };
    }
    const value = [inline === '' ? '' : unquoteScalar(inline), ...parts].filter((t) => t !== '');
    return { key, value: value.join(inline === '' ? ', ' : ' ') };
  });
}
