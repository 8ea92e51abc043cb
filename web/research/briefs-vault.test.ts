// @vitest-environment jsdom
// Listing, reading and saving briefs against the local service: its request
// log shows which files were read and written, in which order, with which
// content types.
import { describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import {
  SEEDED_BRIEF_ID,
  SEEDED_BRIEF_MD,
  STUDIO_BRIEF_ID,
} from '../../tests/fake-service/research-fixtures.mjs';
import type { ResearchBrief } from './briefs';

vi.setConfig({ testTimeout: 30_000 });

const FILE = '/api/mobile/vault/file';
const TREE = '/api/mobile/vault/tree';
const FOLDER = 'documents/registry/briefs';
const local = useLocalService();
const page = () => local.page(() => import('./briefs'));

const files = () => local.svc.data.vault.org_northwind as Record<string, { content: Buffer; contentType?: string }>;
const stored = (path: string) => files()[path]?.content.toString('utf8');
const put = (path: string, text: string) => {
  files()[path] = { content: Buffer.from(text), modified: new Date(0).toISOString() } as never;
};
const pathOf = (e: { query: string }) => new URLSearchParams(e.query).get('path');
const writes = () => local.svc.log.filter('PUT', FILE);

/** A folder of only the given files. */
function folder(entries: Record<string, string>) {
  for (const p of Object.keys(files())) if (p.startsWith(FOLDER + '/')) delete files()[p];
  for (const [name, text] of Object.entries(entries)) put(`${FOLDER}/${name}`, text);
}

function brief(id: string, over: Partial<ResearchBrief> = {}): ResearchBrief {
  return {
    id, topic: 'Topic ' + id, source: 'yours', sourceCount: 0, freshness: 'just now', findings: ['f'],
    title: 'Topic ' + id, question: 'Q?', summary: 's', sections: [], sources: [], scope: ['vault'],
    date: 'Jan 1, 2026', tokens: '3 tokens', author: 'Mira · Lyrvan', createdBy: 'ai', live: true, ...over,
  };
}

describe('loadBriefs', () => {
  it('lists the seeded folder: the research brief and the studio record, whose markdown matches the renderer', async () => {
    const b = await page();
    const list = await b.loadBriefs();
    expect(list.map((x) => x.id)).toEqual([STUDIO_BRIEF_ID, SEEDED_BRIEF_ID]);
    expect(list[0]).toMatchObject({ topic: 'Interview themes by team size', title: 'Interview themes by team size', source: 'exchange', sourceCount: 9, sources: [] });
    const seeded = list[1];
    expect(seeded.markdown).toBe(SEEDED_BRIEF_MD);
    expect(stored(`${FOLDER}/${SEEDED_BRIEF_ID}.md`)).toBe(SEEDED_BRIEF_MD);
    expect(b.renderBriefMarkdown({ ...seeded, markdown: undefined })).toBe(SEEDED_BRIEF_MD);
    expect(b.researchBriefs.value).toBe(list);
    // One listing of the folder, with the organisation, and reads of the JSON files only.
    expect(local.svc.log.filter('GET', TREE).map((e) => e.query)).toEqual([`?prefix=${encodeURIComponent(FOLDER)}&org=org_northwind`]);
    expect(local.svc.log.filter('GET', FILE).map(pathOf).sort()).toEqual([`${FOLDER}/${STUDIO_BRIEF_ID}.json`, `${FOLDER}/${SEEDED_BRIEF_ID}.json`]);
  });

  it('ignores the marker, other files and folders, reads upper-case JSON and skips unreadable or non-object records', async () => {
    folder({
      '.seeded': new Date().toISOString(),
      'x.md': '# not a record',
      'old.json/inner.json': JSON.stringify({ id: 'inner' }),
      'X.JSON': JSON.stringify({ id: 'upper', topic: 'Upper' }),
      'broken.json': '{"id": "rb-broken"',
      'five.json': '5',
      'list.json': '[{"id":"rb-list"}]',
      'null.json': 'null',
      'rb-ok.json': JSON.stringify({ id: 'rb-ok', title: 'Fine' }),
    });
    const b = await page();
    expect((await b.loadBriefs()).map((x) => x.id)).toEqual(['rb-ok', 'upper']);
    expect(local.svc.log.filter('GET', FILE).map(pathOf)).not.toContain(`${FOLDER}/x.md`);
    expect(local.svc.log.filter('GET', FILE).map(pathOf)).not.toContain(`${FOLDER}/.seeded`);
    // Loading never rewrites a stored file.
    expect(writes()).toEqual([]);
  });

  it('gives an empty list when the listing fails, and ends loading', async () => {
    const b = await page();
    b.researchBriefs.value = [brief('rb-old')];
    local.svc.switches.respond({ method: 'GET', path: TREE, status: 500, body: 'down' });
    const seen: boolean[] = [];
    const run = b.loadBriefs();
    seen.push(b.briefsLoading.value);
    expect(await run).toEqual([]);
    expect([...seen, b.briefsLoading.value]).toEqual([true, false]);
    expect(b.researchBriefs.value).toEqual([]);
  });

  it('keeps a brief with an id that is no safe file name listed, and never reads a path built from it', async () => {
    folder({ 'evil.json': JSON.stringify({ id: '../../notes/welcome', title: 'Evil' }) });
    const b = await page();
    const [evil] = await b.loadBriefs();
    expect(evil.title).toBe('Evil');
    local.svc.log.clear();
    const md = await b.readBriefMarkdown(evil);
    expect(md).toBe(b.renderBriefMarkdown(evil));
    expect(await b.saveBrief(evil)).toBe(false);
    expect(local.svc.log.entries).toEqual([]);
  });

  it('lets only the newest of two overlapping loads set the list and the loading flag', async () => {
    folder({ 'rb-a.json': JSON.stringify({ id: 'rb-a' }) });
    const b = await page();
    const hold = local.svc.switches.hold({ method: 'GET', path: TREE, times: 2 });
    const older = b.loadBriefs();
    const newer = b.loadBriefs();
    await hold.arrived(2);
    hold.release(1);
    expect((await newer).map((x) => x.id)).toEqual(['rb-a']);
    expect(b.briefsLoading.value).toBe(false);
    // The older listing is answered later, from a folder that changed meanwhile.
    put(`${FOLDER}/rb-late.json`, JSON.stringify({ id: 'rb-late' }));
    hold.release(0);
    expect((await older).map((x) => x.id)).toEqual(['rb-a', 'rb-late']);
    expect(b.researchBriefs.value.map((x) => x.id)).toEqual(['rb-a']);
  });

  it('keeps a brief saved while a load runs listed, though the load listed the folder before it was written', async () => {
    folder({ 'rb-a.json': JSON.stringify({ id: 'rb-a' }) });
    const b = await page();
    const hold = local.svc.switches.hold({ method: 'GET', path: FILE, times: 1 });
    const load = b.loadBriefs();
    await hold.arrived(1);
    expect(await b.saveBrief(brief('rb-new'))).toBe(true);
    hold.release(0);
    await load;
    expect(b.researchBriefs.value.map((x) => x.id)).toEqual(['rb-new', 'rb-a']);
  });
});

describe('saveBrief', () => {
  it('writes the markdown, then the JSON in the table order, each with its own type and mutation id', async () => {
    const b = await page();
    b.researchBriefs.value = [brief('rb-other'), brief('rb-1', { title: 'Old' })];
    const saved = brief('rb-1', { project: 'prj_atlas' });
    expect(await b.saveBrief(saved)).toBe(true);

    const [md, json] = writes();
    expect([pathOf(md), pathOf(json)]).toEqual([`${FOLDER}/rb-1.md`, `${FOLDER}/rb-1.json`]);
    expect(md.query).toContain('&org=org_northwind');
    expect(md.headers['content-type']).toBe('text/markdown; charset=utf-8');
    expect(json.headers['content-type']).toBe('application/json; charset=utf-8');
    expect(files()[`${FOLDER}/rb-1.json`].contentType).toBe('application/json; charset=utf-8');
    const ids = [md, json].map((e) => e.headers['x-lyrvan-mutation-id']);
    expect(ids.every((id) => /^[0-9a-f]{8}-[0-9a-f]{4}-7/.test(id))).toBe(true);
    expect(ids[0]).not.toBe(ids[1]);
    expect(md.answeredAt).toBeLessThanOrEqual(json.at);

    const markdown = b.renderBriefMarkdown(saved);
    expect(stored(`${FOLDER}/rb-1.md`)).toBe(markdown);
    const text = stored(`${FOLDER}/rb-1.json`);
    expect(text).toBe(
      '{\n  "id": "rb-1",\n  "topic": "Topic rb-1",\n  "source": "yours",\n  "sourceCount": 0,\n  "freshness": "just now",\n' +
        '  "findings": [\n    "f"\n  ],\n  "project": "prj_atlas",\n  "title": "Topic rb-1",\n  "question": "Q?",\n  "summary": "s",\n' +
        '  "sections": [],\n  "sources": [],\n  "scope": [\n    "vault"\n  ],\n  "date": "Jan 1, 2026",\n  "tokens": "3 tokens",\n' +
        `  "author": "Mira · Lyrvan",\n  "createdBy": "ai",\n  "live": true,\n  "markdown": ${JSON.stringify(markdown)}\n}`,
    );
    expect(b.researchBriefs.value.map((x) => [x.id, x.title])).toEqual([['rb-1', 'Topic rb-1'], ['rb-other', 'Topic rb-other']]);
  });

  it('keeps the brief\'s own markdown when it has one', async () => {
    const b = await page();
    expect(await b.saveBrief(brief('rb-own', { markdown: '# Own text\n' }))).toBe(true);
    expect(stored(`${FOLDER}/rb-own.md`)).toBe('# Own text\n');
  });

  it.each([
    ['a failing JSON write', `${FOLDER}/rb-f.json`, 500, false],
    ['a rate-limited JSON write', `${FOLDER}/rb-f.json`, 429, false],
    ['a failing markdown write', `${FOLDER}/rb-f.md`, 500, true],
  ])('answers false after %s; the brief is listed only when its JSON was written', async (_name, path, status, listed) => {
    const b = await page();
    b.researchBriefs.value = [brief('rb-other')];
    local.svc.switches.respond({ method: 'PUT', path: FILE, query: { path }, status, body: { error: 'nope' } });
    expect(await b.saveBrief(brief('rb-f'))).toBe(false);
    expect(writes().map(pathOf)).toEqual([`${FOLDER}/rb-f.md`, `${FOLDER}/rb-f.json`]);
    expect(b.researchBriefs.value.map((x) => x.id)).toEqual(listed ? ['rb-f', 'rb-other'] : ['rb-other']);
    expect(`${FOLDER}/rb-f.json` in files()).toBe(listed);
  });

  it('answers false when the service answers a write with a body that is not JSON', async () => {
    const b = await page();
    local.svc.switches.respond({ method: 'PUT', path: FILE, status: 200, body: '<html>proxy</html>' });
    expect(await b.saveBrief(brief('rb-html'))).toBe(false);
  });
});

describe('readBriefMarkdown', () => {
  it.each([
    ['the stored file', '# Stored\n', undefined, '# Stored\n'],
    ['the brief\'s markdown when the file is blank', ' \n', '# Own\n', '# Own\n'],
    ['the rendered text when there is no file', null, undefined, 'rendered'],
  ])('reads %s', async (_name, file, own, expected) => {
    folder(file === null ? {} : { 'rb-r.md': file });
    const b = await page();
    const x = brief('rb-r', { markdown: own });
    expect(await b.readBriefMarkdown(x)).toBe(expected === 'rendered' ? b.renderBriefMarkdown(x) : expected);
    expect(local.svc.log.filter('GET', FILE).map(pathOf)).toEqual([`${FOLDER}/rb-r.md`]);
  });
});
