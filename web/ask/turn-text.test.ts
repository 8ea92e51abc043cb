import { describe, expect, it } from 'vitest';
import type { ToolStep } from './ask-stream';
import { clipExcerpt, dedupeCitations, sourceDir, sourceTitle } from './citations';
import { followUpsFor, stepCountText, stepDetailText, toolStepsLabel } from './turn-text';

const step = (tool: string, running = false, summary = '', count?: number): ToolStep => ({ id: tool + summary, tool, summary, running, count });

describe('tool steps', () => {
  it.each([
    [[step('search_vault'), step('search_vault')], '2 steps · searched 2×'],
    [[step('create_task')], '1 step · used vault tools'],
    [[step('search_vault'), step('read_vault_file'), step('list_vault_dir'), step('read_vault_file')], '4 steps · searched 1× · read 2 · listed 1'],
    [[step('search_vault'), step('send_email', true, 'Sending'), step('x', true, 'Other')], 'Sending'],
    [[step('send_email', true)], 'Working…'],
  ])('%j reads %j', (steps, label) => {
    expect(toolStepsLabel(steps)).toBe(label);
  });

  it.each([
    [1, ' · 1 result'],
    [7, ' · 7 results'],
    [0, ''],
    [undefined, ''],
  ])('a count of %s shows %j', (count, text) => {
    expect(stepCountText(step('t', false, '', count))).toBe(text);
  });

  it.each([
    ['x'.repeat(130), 'x'.repeat(120)],
    [{ query: '', path: 'notes/a.md', other: 'no' }, 'path: notes/a.md'],
    [{ q: 'y'.repeat(90), dir: 'notes', query: 3 }, `query: 3  dir: notes  q: ${'y'.repeat(80)}`],
    [{ query: { deep: true } }, 'query: {"deep":true}'],
    [null, ''],
    [42, ''],
    [['query'], ''],
  ])('detail %j shows %j', (detail, text) => {
    expect(stepDetailText(detail)).toBe(text);
  });
});

describe('citations', () => {
  it('drops entries that are no object or have no text path and keeps the first of each passage', () => {
    const a = { path: 'notes/a.md', char_start: 1, char_end: 5, excerpt: 'one' };
    const list = dedupeCitations([
      a, 'x', null, { path: 3 }, { excerpt: 'no path' }, { ...a, excerpt: 'again' },
      { path: 'files/b.pdf', page: 2 }, { path: 'files/b.pdf', page: 3 }, { path: 'files/b.pdf', page: 0 }, { path: 'files/b.pdf', page: null },
    ]);
    expect(list).toEqual([a, { path: 'files/b.pdf', page: 2 }, { path: 'files/b.pdf', page: 3 }, { path: 'files/b.pdf' }]);
  });

  it.each([
    ['notes/atlas/kickoff.md', 'kickoff', 'notes/atlas'],
    ['files/atlas-brief.v2.pdf', 'atlas-brief.v2', 'files'],
    ['readme', 'readme', ''],
    ['/top.md', 'top', ''],
    ['notes/', 'notes/', 'notes'],
    ['notes/.env', '.env', 'notes'],
  ])('%s: title %j, folder %j', (path, title, dir) => {
    expect([sourceTitle(path), sourceDir(path)]).toEqual([title, dir]);
  });

  it('clips an excerpt at 220 characters, white space made single', () => {
    expect(clipExcerpt('a'.repeat(220))).toBe('a'.repeat(220));
    expect(clipExcerpt('a'.repeat(221))).toBe('a'.repeat(219) + '…');
    expect(clipExcerpt('  one \n\t two  ')).toBe('one two');
    expect(clipExcerpt(undefined)).toBe('');
  });
});

describe('follow-ups', () => {
  it.each([
    [[], ['Explain that more simply', 'What should I do next?']],
    [[{ path: 'notes/atlas/kickoff.md' }], ['Go deeper on kickoff', 'Explain that more simply', 'What should I do next?']],
    [[{ path: 'a/x.md' }, { path: 'b.pdf' }], ['Go deeper on x', 'Compare the sources you found', 'Explain that more simply', 'What should I do next?']],
  ])('with citations %j', (citations, prompts) => {
    expect(followUpsFor({ citations })).toEqual(prompts);
  });
});
