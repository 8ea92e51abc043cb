// What the note page derives from its text, as plain functions: the title a
// new note is created with, the statistics line, the outline of headings, and
// the front-matter edits of its fields.

import { composeBlockDocument, parseBlockDocument, type Block } from './note-blocks';
import { frontmatterTags, frontmatterValue, setFrontmatterTags, setFrontmatterValue, splitFrontmatter } from './note-frontmatter';

/** The emoji offered as a note's icon. */
export const NOTE_ICONS: readonly string[] = [
  '📝', '🧠', '💡', '📌', '⭐', '🚀', '🎯', '📊', '🔖', '📁',
  '🗓️', '✅', '❤️', '🔥', '🌱', '🧩', '📚', '⚙️', '🔬', '🎨',
];

export const TITLE_LIMIT = 120;
export const UNTITLED_NOTE = 'Untitled note';

/**
 * A title fit for a file name: slashes become blanks, control characters go,
 * white space runs become one blank, trimmed, at most 120 UTF-16 units (never
 * ending on the first half of a surrogate pair).
 */
export function cleanNoteTitle(text: string): string {
  let out = text
    .replace(/[/\\]/g, ' ')
    .replace(/[\u0000-\u001f\u007f]/g, '')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, TITLE_LIMIT);
  if (/[\ud800-\udbff]$/.test(out)) out = out.slice(0, -1);
  return out;
}

export interface NoteStats {
  words: number;
  minutes: number;
}

/** Words of the body without front matter, fenced code, markdown marks and web addresses; 200 words a minute. */
export function noteStatistics(text: string): NoteStats {
  const { body } = splitFrontmatter(text);
  const plain = body
    .replace(/```[\s\S]*?```/g, ' ')
    // Addresses go before the marks, or "a-b" in an address would count a word.
    .replace(/https?:\/\/\S*/g, ' ')
    .replace(/[#>*_~`|\-[\]()!]/g, ' ');
  const words = plain.match(/\S+/g)?.length ?? 0;
  return { words, minutes: Math.max(1, Math.ceil(words / 200)) };
}

export interface OutlineEntry {
  level: 1 | 2 | 3;
  text: string;
  /** Position among the headings, from 0. */
  index: number;
}

const LEVELS: Record<string, 1 | 2 | 3> = { h1: 1, h2: 2, h3: 3 };

/** The headings of the blocks, in order. */
export function outlineOf(blocks: readonly Block[]): OutlineEntry[] {
  const out: OutlineEntry[] = [];
  for (const block of blocks) {
    const level = LEVELS[block.type];
    if (level) out.push({ level, text: block.text || 'Untitled', index: out.length });
  }
  return out;
}

/** The text with one front-matter key set, or removed for an empty value; the blocks stay as they are. */
export function withFrontmatterValue(text: string, key: string, value: string | null | undefined): string {
  const doc = parseBlockDocument(text);
  return composeBlockDocument(setFrontmatterValue(doc.frontmatter, key, value || null), doc.blocks);
}

/** The text with the tag list replaced. */
export function withTags(text: string, tags: readonly string[]): string {
  const doc = parseBlockDocument(text);
  return composeBlockDocument(setFrontmatterTags(doc.frontmatter, tags), doc.blocks);
}

export interface NoteFields {
  icon: string;
  cover: string;
  tags: string[];
  title: string;
}

/** The front-matter fields the page shows. */
/**
 * The head of the file that can hold front matter: the text up to the first
 * line that begins with "---" after the opening one ('' without one). Two
 * texts with the same head have the same fields.
 */
export function frontmatterHead(text: string): string {
  if (!text.startsWith('---')) return '';
  const close = text.indexOf('\n---', 3);
  return close < 0 ? text : text.slice(0, close + 4);
}

export function noteFields(text: string): NoteFields {
  const head = frontmatterHead(text);
  if (!head) return { icon: '', cover: '', tags: [], title: '' };
  const { frontmatter } = splitFrontmatter(head);
  return {
    icon: frontmatterValue(frontmatter, 'icon') ?? '',
    cover: frontmatterValue(frontmatter, 'cover') ?? '',
    tags: frontmatterTags(frontmatter),
    title: frontmatterValue(frontmatter, 'title') ?? '',
  };
}

/** The name of the downloaded file: the title, else the note's name, else "note", with ".md". */
export function downloadName(title: string, name: string): string {
  return (title.trim() || name || 'note') + '.md';
}
