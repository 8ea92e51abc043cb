// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function fresh(stored?: string) {
  vi.resetModules();
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem('lyrvan.created-files', stored);
  return import('./created-files');
}

beforeEach(() => {
  location.hash = '';
});

describe('created files', () => {
  it('stores paths without leading slashes, newest first, and answers with or without them', async () => {
    const c = await fresh();
    c.markCreated('//notes/a.md');
    c.markCreated('notes/b.md');
    c.markCreated('/');
    expect(c.createdFiles.value).toEqual(['notes/b.md', 'notes/a.md']);
    expect(JSON.parse(localStorage.getItem('lyrvan.created-files')!)).toEqual(['notes/b.md', 'notes/a.md']);
    expect([c.isCreated('notes/a.md'), c.isCreated('///notes/a.md'), c.isCreated('notes/c.md')]).toEqual([true, true, false]);
  });

  it('moves a listed path to the front and keeps the newest 200', async () => {
    const c = await fresh();
    for (let i = 1; i <= 201; i++) c.markCreated(`f${i}.md`);
    expect(c.createdFiles.value.length).toBe(200);
    expect(c.isCreated('f1.md')).toBe(false);
    c.markCreated('f100.md');
    expect(c.createdFiles.value.slice(0, 2)).toEqual(['f100.md', 'f201.md']);
    expect(c.createdFiles.value.filter((p) => p === 'f100.md').length).toBe(1);
  });

  it.each([
    ['{broken', []],
    ['"a.md"', []],
    [JSON.stringify(['/a.md', 7, null, '', '/', 'b.md']), ['a.md', 'b.md']],
    [JSON.stringify(Array.from({ length: 250 }, (_, i) => `x${i}`)), Array.from({ length: 200 }, (_, i) => `x${i}`)],
  ])('loads %s as %j', async (stored, expected) => {
    const c = await fresh(stored);
    expect(c.createdFiles.value).toEqual(expected);
  });

  it('opens a path in the Files surface through the route', async () => {
    const c = await fresh();
    const { currentRoute } = await import('./routing');
    c.openInFiles('/notes/Q3 plan & budget.md');
    expect(location.hash).toBe('#/files?path=notes%2FQ3%20plan%20%26%20budget.md');
    await new Promise((r) => setTimeout(r, 0));
    expect(currentRoute.value).toBe('/files?path=notes%2FQ3%20plan%20%26%20budget.md');
  });
});
