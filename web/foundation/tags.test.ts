// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function fresh() {
  vi.resetModules();
  const org = await import('./active-org');
  const tags = await import('./tags');
  return { ...org, ...tags };
}

beforeEach(() => localStorage.clear());

describe('known tags', () => {
  it('stores new valid tags once, trimmed and sorted, under the organisation key', async () => {
    localStorage.setItem('lyrvan.active.org', 'org-a');
    const { rememberTags, knownTags } = await fresh();
    rememberTags(['  design ', 'design', 'x'.repeat(81), '', 'Alpha', 'beta', 42 as unknown as string]);
    expect(knownTags.value).toEqual(['Alpha', 'beta', 'design']);
    expect(JSON.parse(localStorage.getItem('lyrvan.pallix.tags.org-a')!)).toEqual(['Alpha', 'beta', 'design']);
    rememberTags(['x'.repeat(80)]);
    expect(knownTags.value).toContain('x'.repeat(80));
  });

  it('uses "_" without an organisation and reloads when the organisation changes', async () => {
    localStorage.setItem('lyrvan.pallix.tags.org-b', JSON.stringify(['b-only']));
    const { rememberTags, suggestTags, knownTags, setActiveOrg } = await fresh();
    rememberTags(['mine']);
    expect(JSON.parse(localStorage.getItem('lyrvan.pallix.tags._')!)).toEqual(['mine']);
    setActiveOrg('org-b');
    expect(suggestTags('')).toEqual(['b-only']);
    expect(knownTags.value).toEqual(['b-only']);
  });

  it.each([
    ['not json', '{oops'],
    ['not an array', '{"a":1}'],
    ['mixed elements', JSON.stringify(['ok', 3, null, '', { t: 1 }, 'fine'])],
  ])('reads a corrupt stored value (%s) without failing', async (_, stored) => {
    localStorage.setItem('lyrvan.pallix.tags._', stored);
    const { suggestTags } = await fresh();
    expect(suggestTags('')).toEqual(stored.startsWith('[') ? ['fine', 'ok'] : []);
  });

  it('ignores a store that refuses writes, keeping the tags for the page', async () => {
    const { rememberTags, knownTags } = await fresh();
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    rememberTags(['kept']);
    spy.mockRestore();
    expect(knownTags.value).toEqual(['kept']);
  });
});

describe('suggestTags', () => {
  const TAGS = ['Roadmap', 'road', 'crossroads', 'Railroad', 'budget', 'ROADWORK', 'q3', 'alpha', 'beta', 'gamma', 'delta'];

  it.each([
    ['road', [], 8, ['Roadmap', 'ROADWORK', 'crossroads', 'Railroad']],
    ['  ROAD ', ['Roadmap'], 8, ['ROADWORK', 'crossroads', 'Railroad']],
    ['road', [], 2, ['Roadmap', 'ROADWORK']],
    ['zzz', [], 8, []],
    ['', ['alpha', 'beta'], 8, ['budget', 'crossroads', 'delta', 'gamma', 'q3', 'Railroad', 'road', 'Roadmap']],
    ['   ', [], 3, ['alpha', 'beta', 'budget']],
  ])('%j excluding %j (limit %i)', async (query, exclude, limit, expected) => {
    const { rememberTags, suggestTags } = await fresh();
    rememberTags(TAGS);
    expect(suggestTags(query, exclude, limit)).toEqual(expected);
  });
});
