// The front matter of a note: the key lines between two "---" lines at the top
// of the file, kept as text so that everything the program does not touch
// stays character for character. Only single keys and the tag list are read
// and changed, line by line; the file is split as the foundation reads it.
import { unquoteScalar as unquote } from '../foundation/front-matter';

export { looksLikeFrontmatter, normalizeLineEnds, splitFrontmatter } from '../foundation/front-matter';

/**
 * The value of a key: the first line that begins with the key and a colon.
 * A key with nothing after its colon reads as empty text (the program never
 * writes one; it deletes the key instead).
 */
export function frontmatterValue(frontmatter: string, key: string): string | undefined {
  const prefix = key + ':';
  for (const line of frontmatter.split('\n')) {
    if (line.startsWith(prefix)) return unquote(line.slice(prefix.length));
  }
  return undefined;
}

/**
 * Whether a scalar must be written as a JSON string literal: it holds a
 * character that means something to YAML readers, begins or ends with
 * whitespace, or holds a line end or other control character (written raw it
 * would end the key line and break the whole front matter).
 */
export function needsYamlQuotes(text: string): boolean {
  return /[:#{}[\],&*!|>'"%@`]/.test(text) || /^\s|\s$/.test(text) || /[\u0000-\u001f\u007f\u2028\u2029]/.test(text);
}

function yamlScalar(text: string): string {
  return needsYamlQuotes(text) ? JSON.stringify(text) : text;
}

function trimTrailingLineEnds(text: string): string {
  let end = text.length;
  while (end > 0 && text[end - 1] === '\n') end--;
  return text.slice(0, end);
}

/**
 * Sets, replaces or (for nothing or an empty value) deletes one key line. A
 * new key goes at the end; a replaced one keeps its place and the indented
 * lines after it.
 */
export function setFrontmatterValue(frontmatter: string, key: string, value: string | null | undefined): string {
  const prefix = key + ':';
  const lines = frontmatter === '' ? [] : frontmatter.split('\n');
  const at = lines.findIndex((line) => line.startsWith(prefix));
  if (value === undefined || value === null || value === '') {
    if (frontmatter === '') return '';
    if (at >= 0) lines.splice(at, 1);
    return trimTrailingLineEnds(lines.join('\n'));
  }
  const line = `${key}: ${yamlScalar(value)}`;
  if (at >= 0) {
    lines[at] = line;
    return lines.join('\n');
  }
  return frontmatter === '' ? line : frontmatter + '\n' + line;
}

const TAGS_LINE = /^tags\s*:/;

/** The note's tags: an inline list, a single scalar, or the indented "- " items under an empty tags key. */
export function frontmatterTags(frontmatter: string): string[] {
  if (frontmatter === '') return [];
  const lines = frontmatter.split('\n');
  const at = lines.findIndex((line) => TAGS_LINE.test(line));
  if (at < 0) return [];
  const line = lines[at];
  const rest = line.slice(line.indexOf(':') + 1).trim();
  if (rest.startsWith('[')) {
    const inner = rest.slice(1, rest.endsWith(']') ? -1 : undefined);
    return inner
      .split(',')
      .map(unquote)
      .filter((tag) => tag !== '');
  }
  if (rest !== '') {
    const tag = unquote(rest);
    return tag === '' ? [] : [tag];
  }
  const tags: string[] = [];
  for (let i = at + 1; i < lines.length; i++) {
    const item = /^\s+-\s*([\s\S]*)$/.exec(lines[i]);
    if (!item) break;
    const tag = unquote(item[1]);
    if (tag !== '') tags.push(tag);
  }
  return tags;
}

/** Replaces every tags key by one block of "  - " items (or "tags: []") at the end of the front matter. */
export function setFrontmatterTags(frontmatter: string, tags: readonly string[]): string {
  const kept: string[] = [];
  const lines = frontmatter === '' ? [] : frontmatter.split('\n');
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (!TAGS_LINE.test(line)) {
      kept.push(line);
      continue;
    }
    if (line.slice(line.indexOf(':') + 1).trim() === '') {
      while (i + 1 < lines.length && /^\s/.test(lines[i + 1]) && lines[i + 1].trim() !== '') i++;
    }
  }
  let rest = kept.join('\n');
  let start = 0;
  while (start < rest.length && rest[start] === '\n') start++;
  rest = trimTrailingLineEnds(rest.slice(start));
  const clean = tags.map((tag) => tag.trim()).filter((tag) => tag !== '');
  const block = clean.length === 0 ? 'tags: []' : ['tags:', ...clean.map((tag) => '  - ' + yamlScalar(tag))].join('\n');
  return rest === '' ? block : rest + '\n' + block;
}
