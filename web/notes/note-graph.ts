// The page's index of the vault's notes: for every note file under "notes"
// the wiki-link targets it points to and the tags it carries, so that
// backlinks, link resolution and the tag list need no service-side index.
// One crawl per page fills it (a crawl that met an unreachable service runs
// again once it answers); the note page refreshes a note after each save.
// Links match by file name, case ignored.

import { signal } from '@preact/signals';
import { apiGetRaw } from '../foundation/api';
import { orgQuery } from '../foundation/active-org';
import { endpoints } from '../foundation/endpoints';
import { registerModuleReset } from '../foundation/module-reset';
import { isSafeVaultPath } from '../foundation/safe-paths';
import { isUnreachableError, onServiceBack } from '../foundation/service-reach';
import { rememberTags } from '../foundation/tags';
import { listVaultFolder, type VaultNode } from '../foundation/vault-index';
import { frontmatterTags, splitFrontmatter } from './note-frontmatter';

export interface NoteGraphEntry {
  /** Vault path of the note file. */
  path: string;
  /** `noteName` of the path. */
  name: string;
  /** Link targets, lower case, unique, in order of first appearance. */
  outgoing: string[];
  /** Front-matter tags, then the body's hashtags; unique with exact case. */
  tags: string[];
}

export const NOTES_FOLDER = 'notes';
export const NOTE_FILE_LIMIT = 250;
export const NOTE_READERS = 6;

/** Every known note by path, in the order the crawl found them; notes first added by a save at the end. */
export const noteGraph = signal<Map<string, NoteGraphEntry>>(new Map());
/** True while the crawl runs. */
export const noteGraphLoading = signal<boolean>(false);

let started = false;
// Whether the running crawl missed a folder or a note because the service was out of reach.
let missed = false;
let stopRecrawl: (() => void) | null = null;
registerModuleReset(() => {
  stopRecrawl?.();
  stopRecrawl = null;
});

function noteMiss(err: unknown): void {
  if (isUnreachableError(err)) missed = true;
}
// Entries written by saves while the crawl runs. The crawl's copies carry
// them as written: its own read of such a note may have left before the save.
let saved: Map<string, NoteGraphEntry> | null = null;

const collator = new Intl.Collator();
const byName = (a: NoteGraphEntry, b: NoteGraphEntry) => collator.compare(a.name, b.name);

/** The file name without a final ".md" (any case). */
export function noteName(path: string): string {
  const file = path.slice(path.lastIndexOf('/') + 1) || path;
  return /\.md$/i.test(file) ? file.slice(0, -3) : file;
}

const WIKI_LINK = /\[\[([^\]\n|#]+)(?:[|#][^\]\n]*)?\]\]/g;
const HASHTAG = /(^|[\s(])#([\w-]+)/g;

function unique(items: Iterable<string>): string[] {
  return [...new Set(items)];
}

/** The "[[target]]" names of a text (display text after "|" and heading after "#" ignored), lower case, unique. */
export function wikiTargets(text: string): string[] {
  const out = new Set<string>();
  for (const m of text.matchAll(WIKI_LINK)) {
    const target = m[1].trim().toLowerCase();
    if (target) out.add(target);
  }
  return [...out];
}

/** The target one link name points to: its text before "|" or "#", trimmed, lower case. */
export function wikiTargetOf(name: string): string {
  const cut = name.search(/[|#]/);
  return (cut < 0 ? name : name.slice(0, cut)).trim().toLowerCase();
}

/** "#tag" runs at the start of the body or after whitespace or "(", case kept, unique. */
export function hashtagsOf(body: string): string[] {
  return unique(Array.from(body.matchAll(HASHTAG), (m) => m[2]));
}

/** The front-matter tags, then the body's hashtags, exact duplicates dropped. */
export function noteTags(fileText: string): string[] {
  const { frontmatter, body } = splitFrontmatter(fileText);
  return unique([...frontmatterTags(frontmatter), ...hashtagsOf(body)]);
}

function entryOf(path: string, text: string): NoteGraphEntry {
  const tags = noteTags(text);
  rememberTags(tags);
  return { path, name: noteName(path), outgoing: wikiTargets(text), tags };
}

/** Replaces or adds one note's entry from its saved text; works before, during and after the crawl. */
export function updateNoteInGraph(path: string, text: string): void {
  const entry = entryOf(path, text);
  saved?.set(path, entry);
  const next = new Map(noteGraph.peek());
  next.set(path, entry);
  noteGraph.value = next;
}

function isNoteFile(name: string): boolean {
  const lower = name.toLowerCase();
  return lower.endsWith('.md') && !lower.endsWith('-transcript.md');
}

/** Note files under "notes", breadth first, folders listed one at a time, at most 250. */
async function collectNoteFiles(): Promise<string[]> {
  const files: string[] = [];
  const queue = [NOTES_FOLDER];
  // A listing that names a folder again (or the folder itself) must not loop the crawl.
  const queued = new Set(queue);
  const collected = new Set<string>();
  for (let head = 0; head < queue.length && files.length < NOTE_FILE_LIMIT; head++) {
    const nodes = await listVaultFolder(queue[head]).catch((err): VaultNode[] => {
      noteMiss(err);
      return [];
    });
    for (const node of nodes) {
      if (!isSafeVaultPath(node.path)) continue;
      if (node.is_dir) {
        if (!queued.has(node.path)) {
          queued.add(node.path);
          queue.push(node.path);
        }
      } else if (isNoteFile(node.name) && !collected.has(node.path)) {
        collected.add(node.path);
        files.push(node.path);
        if (files.length === NOTE_FILE_LIMIT) break;
      }
    }
  }
  return files;
}

async function readNote(path: string): Promise<string> {
  try {
    const res = await apiGetRaw(`${endpoints.vaultFile}?path=${encodeURIComponent(path)}${orgQuery()}`);
    return await res.text();
  } catch (err) {
    noteMiss(err);
    return ''; // an unreadable note has no links and no tags
  }
}

/** The crawl's index with the saves made meanwhile laid over it; notes only a save knows go last. */
function withSaves(index: Map<string, NoteGraphEntry>): Map<string, NoteGraphEntry> {
  const next = new Map(index);
  if (saved) for (const [path, entry] of saved) next.set(path, entry);
  return next;
}

async function crawl(): Promise<void> {
  // Notes saved before the crawl are kept the same way as those saved during it.
  saved = new Map(noteGraph.peek());
  noteGraphLoading.value = true;
  missed = false;
  try {
    const files = await collectNoteFiles();
    const index = new Map<string, NoteGraphEntry>();
    for (const path of files) index.set(path, { path, name: noteName(path), outgoing: [], tags: [] });
    let next = 0;
    const reader = async () => {
      while (next < files.length) {
        const path = files[next++];
        const text = await readNote(path);
        try {
          // A new entry object, so maps already published never change under their readers.
          index.set(path, entryOf(path, text));
        } catch {
          // the entry keeps its empty lists
        }
        noteGraph.value = withSaves(index);
      }
    };
    await Promise.all(Array.from({ length: Math.min(NOTE_READERS, files.length) }, reader));
    noteGraph.value = saved.size ? withSaves(index) : index;
  } finally {
    saved = null;
    noteGraphLoading.value = false;
    if (missed && !stopRecrawl) {
      stopRecrawl = onServiceBack(() => {
        stopRecrawl?.();
        stopRecrawl = null;
        return crawl().catch(() => {});
      });
    }
  }
}

/** Crawls the vault's notes the first time it is called in the page; later calls return at once. */
export function buildNoteGraph(): Promise<void> {
  if (started) return Promise.resolve();
  started = true;
  return crawl().catch(() => {});
}

/** Every tag (exact case) with the number of notes carrying it: most first, equal counts in locale order. */
export function tagCounts(): Array<{ tag: string; count: number }> {
  const counts = new Map<string, number>();
  for (const entry of noteGraph.value.values()) {
    for (const tag of entry.tags) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  }
  return Array.from(counts, ([tag, count]) => ({ tag, count })).sort(
    (a, b) => b.count - a.count || collator.compare(a.tag, b.tag),
  );
}

/** The notes carrying the tag, letter case ignored, by name in locale order. */
export function notesWithTag(tag: string): NoteGraphEntry[] {
  const wanted = tag.toLowerCase();
  const out: NoteGraphEntry[] = [];
  for (const entry of noteGraph.value.values()) {
    if (entry.tags.some((t) => t.toLowerCase() === wanted)) out.push(entry);
  }
  return out.sort(byName);
}

/** The notes linking to a name (trimmed, case ignored), the one at `exceptPath` left out, by name in locale order. */
export function backlinksTo(name: string, exceptPath?: string): NoteGraphEntry[] {
  const target = name.trim().toLowerCase();
  if (!target) return [];
  const out: NoteGraphEntry[] = [];
  for (const entry of noteGraph.value.values()) {
    if (entry.path !== exceptPath && entry.outgoing.includes(target)) out.push(entry);
  }
  return out.sort(byName);
}

/** The path of the first note, in map order, whose name equals the given one (trimmed, case ignored). */
export function resolveNote(name: string): string | undefined {
  const wanted = name.trim().toLowerCase();
  if (!wanted) return undefined;
  for (const entry of noteGraph.value.values()) {
    if (entry.name.toLowerCase() === wanted) return entry.path;
  }
  return undefined;
}
