import { describe, expect, it } from 'vitest';
import {
  folderOfPath, humanSize, neighbourNote, notesOfListing, notesShown, openableRoutePath, routePathOf, tagLabel, tagsMatching,
  type ListedNote,
} from './notes-list';

describe('the note a route names', () => {
  it.each([
    ['/notes?path=notes%2Fprojects%2Falpha.md', 'notes/projects/alpha.md', 'notes/projects', true],
    ['/notes?path=notes/projects/alpha.md', 'notes/projects/alpha.md', 'notes/projects', true],
    ['/notes?path=%2Fnotes%2Fa.md%2F', 'notes/a.md', 'notes', true],
    ['/notes?path=alpha.md', 'alpha.md', 'notes', true],
    ['/notes', '', 'notes', false],
    ['/notes?path=notes%2F..%2Flists%2Fx.md', 'notes/../lists/x.md', 'notes/../lists', false],
    ['/notes?path=notes%5Ca.md', 'notes\\a.md', 'notes', false],
  ])('%s gives %j in %j', (route, path, folder, openable) => {
    expect(routePathOf(route)).toBe(path);
    expect(folderOfPath(path)).toBe(folder);
    expect(openableRoutePath(path)).toBe(openable);
  });
});

describe('the notes shown', () => {
  const listing = [
    { path: 'notes/projects', name: 'projects', is_dir: true },
    { path: 'notes/standup-transcript.md', name: 'standup-transcript.md', is_dir: false, size: 900 },
    { path: 'notes/Ideas.MD', name: 'Ideas.MD', is_dir: false, size: 40 },
    { path: 'notes/b.md', name: 'b.md', is_dir: false, size: 300 },
    { path: 'notes/c.md', name: 'c.md', is_dir: false },
    { path: 'notes/a.md', name: 'a.md', is_dir: false, size: 300 },
    { path: 'notes/photo.png', name: 'photo.png', is_dir: false, size: 5000 },
    { path: 'notes/Call-TRANSCRIPT.md', name: 'Call-TRANSCRIPT.md', is_dir: false },
  ];
  const notes = notesOfListing(listing);
  const paths = (rows: ListedNote[]) => rows.map((n) => n.path.slice(6));

  it('keeps the folder’s own note files, transcripts and folders left out', () => {
    expect(paths(notes)).toEqual(['Ideas.MD', 'b.md', 'c.md', 'a.md']);
  });
  it.each([
    ['', 'name', ['a.md', 'b.md', 'c.md', 'Ideas.MD']],
    // Equal sizes keep the listing's order; a missing size counts as 0.
    ['', 'size', ['b.md', 'a.md', 'Ideas.MD', 'c.md']],
    ['  IDEAS ', 'name', ['Ideas.MD']],
    ['zzz', 'size', []],
  ] as const)('filter %j sorted by %s', (filter, sort, expected) => {
    expect(paths(notesShown(notes, filter, sort))).toEqual(expected);
  });
});

describe('j and k', () => {
  const rows = ['a', 'b', 'c'].map((p) => ({ path: p, name: p + '.md' }));
  it.each([
    ['', 'j', 'a'],
    ['', 'k', 'a'],
    ['gone', 'k', 'a'],
    ['a', 'j', 'b'],
    ['b', 'k', 'a'],
    ['a', 'k', 'a'],
    ['c', 'j', 'c'],
  ] as const)('from %j, %s opens %j', (open, key, next) => {
    expect(neighbourNote(rows, open, key)).toBe(next);
  });
  it('opens nothing in an empty list', () => {
    expect(neighbourNote([], '', 'j')).toBeNull();
  });
});

describe('labels and sizes', () => {
  it.each([
    ['pope/persons/Ada-Lovelace', 'Ada Lovelace'],
    ['pope/orgs/Acme-Corp', 'Acme Corp'],
    ['pope/events/Launch', 'Launch'],
    ['pope/things/x', '#pope/things/x'],
    ['roadmap', '#roadmap'],
  ])('tag %s is labelled %j', (tag, label) => {
    expect(tagLabel(tag)).toBe(label);
  });
  it('matches tags by their text, trimmed and case ignored', () => {
    const tags = [{ tag: 'Roadmap' }, { tag: 'pope/persons/Ada-Lovelace' }, { tag: 'q3' }];
    expect(tagsMatching(tags, ' ROAD').map((t) => t.tag)).toEqual(['Roadmap']);
    expect(tagsMatching(tags, 'ada-').map((t) => t.tag)).toEqual(['pope/persons/Ada-Lovelace']);
    expect(tagsMatching(tags, '')).toHaveLength(3);
  });
  it.each([
    [undefined, ''],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [5 * 1048576 + 104858, '5.1 MB'],
  ])('humanSize(%s) is %j', (bytes, text) => {
    expect(humanSize(bytes)).toBe(text);
  });
});
