// @vitest-environment jsdom
// Making a document: the question the assistant is asked, how its answer is
// cut into sections and matched to the outline, and the record that is built,
// saved and counted, against the local service.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import type { DocumentSection, StandardRecord } from './registry';
import { sampleBriefs, sampleDesignSystems, sampleStandards, sampleTemplates } from './samples';

vi.setConfig({ testTimeout: 30_000 });

const FILE = '/api/mobile/vault/file';
const local = useLocalService();
const page = () =>
  local.page(async () => ({
    ...(await import('./assembly')),
    registry: await import('./registry'),
    prefs: await import('../foundation/assistant-prefs'),
    scope: await import('../foundation/work-scope'),
  }));

const [sow, qbr, risk, , exec] = sampleStandards;
const [consulting, deck, memo, model] = sampleTemplates;
const [asr] = sampleBriefs;
const [yarrowfen, halvenda] = sampleDesignSystems;

type VaultFile = { content: Buffer; modified: string };
const files = () => local.svc.data.vault.org_northwind as Record<string, VaultFile>;
const stored = (path: string) => files()[path]?.content.toString('utf8');
const pathOf = (e: { query: string }) => new URLSearchParams(e.query).get('path') ?? '';
const writesTo = (path: string) => local.svc.log.filter('PUT', FILE).filter((e) => pathOf(e) === path);
const reply = (text: string) => local.svc.chat.scripts.push([{ delta: text }, { done: true }]);
type Page = Awaited<ReturnType<typeof page>>;
/** Assembles and waits for the use counts too, so no write outlives the test. */
async function assemble(a: Page, input: Parameters<Page['assembleDocument']>[0]) {
  const result = await a.assembleDocument(input);
  await result.countsWritten;
  return result;
}
const sections = (n: number): DocumentSection[] => Array.from({ length: n }, (_, i) => ({ title: `S${i + 1}`, body: `Body ${i + 1}` }));

afterEach(() => {
  vi.useRealTimers();
});

describe('tokenSavings and shortDate', () => {
  it('gives the fixed saving of each reuse count, held within 0 to 4', async () => {
    const a = await import('./assembly');
    expect([-1, 0, 1, 2, 3, 4, 5].map(a.tokenSavings)).toEqual([0, 0, 3400, 6100, 9400, 12200, 12200]);
  });

  it('writes the local month and day in English (US)', async () => {
    const a = await import('./assembly');
    expect(a.shortDate(new Date(2026, 2, 4, 23, 59))).toBe('Mar 4');
    expect(a.shortDate(new Date(2026, 11, 25))).toBe('Dec 25');
  });
});

describe('parseSections', () => {
  it.each([
    ['a numbered heading', '## 1. Context\nWhy.', [['Context', 'Why.']]],
    ['a heading numbered with a parenthesis', '## 1) Context\nWhy.', [['Context', 'Why.']]],
    ['a bare heading', '## Context\nWhy.', [['Context', 'Why.']]],
    ['a title that begins with digits', '## 2026 outlook\nUp.', [['outlook', 'Up.']]],
    ['a heading of digits alone', '## 2026\nUp.', []],
    ['a level-four heading, which stays inside', '## A\nx\n#### Deep\ny', [['A', 'x\n#### Deep\ny']]],
    ['a level-three heading, which cuts', '## A\nx\n### B\ny', [['A', 'x'], ['B', 'y']]],
    ['text before the first heading', 'Here you go.\n\n## A\nx', [['A', 'x']]],
    ['text that begins with a level-four heading', '#### A\nx\n## B\ny', [['B', 'y']]],
    ['runs of blank lines', '## A\n\n\nx\n\n\n\ny\n\n\n', [['A', 'x\n\ny']]],
    ['a heading without a body, and one without a title', '## A\n## 3.\n##  \n## B', [['A', ''], ['B', '']]],
    ['no heading at all', "I couldn't reach your vault just now. Please try again.", []],
  ])('%s', async (_name, text, expected) => {
    const a = await import('./assembly');
    expect(a.parseSections(text).map((s) => [s.title, s.body])).toEqual(expected);
  });
});

describe('generateContent', () => {
  it('asks with the exact prompt, the project and no empty fields, and keeps the outline\'s titles', async () => {
    const a = await page();
    reply(
      'Here is the review.\n\n' +
        qbr.outline.map((t, i) => `## ${t}\nParagraph ${i + 1}.\n\n\n\nMore ${i + 1}.`).join('\n') +
        '\n',
    );
    const content = await a.generateContent(qbr, halvenda, asr, 'Atlas launch', 'prj_atlas');
    expect(local.svc.chat.requests).toEqual([
      {
        prompt:
          'Write a complete, professional "Quarterly Business Review" document titled "Atlas launch — Quarterly Business Review" for the project Atlas launch.\n' +
          'Use EXACTLY these sections, in this order, and no others:\n' +
          '1. Account health\n2. Outcomes delivered\n3. Adoption & usage\n4. Open risks\n5. Roadmap\n6. Commercial summary\n7. Asks & next steps\n' +
          '\n' +
          'Ground the content in this research (cite it naturally):\n' +
          '- p95 under 2s achievable with on-device VAD\n' +
          '- Vendor A trails Vendor B by 340ms at p95\n' +
          '- Batching beyond 120ms erodes responsiveness\n' +
          '\n' +
          'Apply the Halvenda Group brand voice (Inter · IBM Plex). For each section output a heading line "## N. <title>" followed by 1–3 concise, specific paragraphs. Do not add commentary before or after.',
        project: 'prj_atlas',
      },
    ]);
    expect(content).toEqual(qbr.outline.map((t, i) => ({ title: t.slice(3), body: `Paragraph ${i + 1}.\n\nMore ${i + 1}.` })));
  });

  it('grounds in the vault without a brief, and sends the person and model but no empty project', async () => {
    const a = await page();
    a.scope.personScope.value = 'usr_mira';
    a.prefs.selectedLlmId.value = 'gemini-2-flash';
    reply('## Situation\nS\n## Recommendation\nR\n## Rationale\nW\n## Ask\nK');
    await a.generateContent(exec, yarrowfen, { ...asr, findings: [] }, 'All work', '');
    const [req] = local.svc.chat.requests as Array<Record<string, string>>;
    expect(Object.keys(req).sort()).toEqual(['llm_id', 'person', 'prompt']);
    expect(req).toMatchObject({ person: 'usr_mira', llm_id: 'gemini-2-flash' });
    expect(req.prompt.split('\n').slice(5, 10)).toEqual([
      '4. Ask', '', "Ground the content in this project's vault where relevant.", '',
      'Apply the Yarrowfen Brand brand voice (Söhne · Tiempos). For each section output a heading line "## N. <title>" followed by 1–3 concise, specific paragraphs. Do not add commentary before or after.',
    ]);
  });

  const one: StandardRecord = { ...exec, id: 'std-one', outline: ['1. Only'] };
  it.each<[string, StandardRecord, string | { status: number; body: string }, Array<[string, string]> | null]>([
    ['takes bodies by position, whatever their headings say', exec, '## Ask\nA\n## Situation\nS\n## Rationale\nW\n## Recommendation\nR', [['Situation', 'A'], ['Recommendation', 'S'], ['Rationale', 'W'], ['Ask', 'R']]],
    ['falls back to the first section whose title holds the outline title', exec, '## 1. Situation\nS\n## 2. Recommendation\n\n## 4. The ask\nK', [['Situation', 'S'], ['Rationale', 'K'], ['Ask', 'K']]],
    ['drops every section the answer left empty', exec, '## Situation\n## Recommendation\n## Rationale\n## Ask\n', []],
    ['gives none for one section of five', risk, '## 1. Risk statement\nThe risk.', null],
    ['takes one section for an outline of one', one, '## Only\nAll of it.', [['Only', 'All of it.']]],
    ['gives none when the service fails and the apology comes back', exec, { status: 503, body: 'away' }, null],
  ])('%s', async (_name, standard, answer, expected) => {
    const a = await page();
    if (typeof answer === 'string') reply(answer);
    else local.svc.chat.scripts.push(answer as never);
    const content = await a.generateContent(standard, halvenda, null, 'Atlas launch', 'prj_atlas');
    expect(content && content.map((s) => [s.title, s.body])).toEqual(expected);
  });

  it('asks nothing for a standard without titles', async () => {
    const a = await page();
    expect(await a.generateContent({ ...exec, outline: ['1. ', '  '] }, halvenda, asr, 'x', '')).toBeNull();
    expect(await a.generateContent({ ...exec, outline: undefined as never }, halvenda, asr, 'x', '')).toBeNull();
    expect(local.svc.chat.requests).toEqual([]);
  });
});

describe('assembleDocument', () => {
  const base = { standard: sow, template: consulting, designSystem: halvenda, project: 'prj_atlas', projectName: 'Atlas launch', reuseCount: 4 };

  it('builds placeholder sections from the outline and the brief, under all work, and saves the record as built', async () => {
    const a = await page();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 4, 10, 30));
    const { document: doc, saved } = await assemble(a, { ...base, brief: asr, project: '', projectName: 'All work', reuseCount: 3, content: null });
    expect(saved).toBe(true);
    expect(doc.content.map((s) => s.title)).toEqual(sow.outline.map((t) => t.slice(3)));
    expect(doc.content[0].body).toBe('p95 under 2s achievable with on-device VAD This section is grounded in the attached research brief “Streaming ASR latency benchmarks”.');
    expect(doc.content[2].body).toBe('Batching beyond 120ms erodes responsiveness This section is grounded in the attached research brief “Streaming ASR latency benchmarks”.');
    expect(doc.content[3].body).toBe(
      'Content for acceptance criteria, structured per the Consulting SOW standard and rendered with the Consulting Report template under the Halvenda Group brand.',
    );
    expect(doc).toMatchObject({
      title: 'All work — Consulting SOW', kind: 'DOCX', thumbVariant: 'doc', standardId: 'std-consulting-sow', standardName: 'Consulting SOW',
      templateId: 'tpl-consulting', briefIds: ['brief-asr'], dsId: 'ds-halvenda', project: '', date: 'Mar 4', size: '18 pp',
      createdBy: 'user', status: 'ready', createdAt: new Date(2026, 2, 4, 10, 30).getTime(),
    });
    expect(doc.id).toMatch(/^doc-[0-9a-z]+-1[0-9a-z]+$/);
    const text = stored(`documents/library/${doc.id}.json`);
    expect(text).toBe(JSON.stringify(doc, null, 2));
    expect(text).toContain('\n  "project": "",\n');
    expect(Object.keys(JSON.parse(text!))).toEqual([
      'id', 'title', 'kind', 'thumbVariant', 'standardId', 'standardName', 'templateId', 'briefIds', 'dsId', 'project', 'date', 'size',
      'createdBy', 'status', 'content', 'createdAt',
    ]);
  });

  it.each([
    [deck, 2, 'PPTX', '6 slides'],
    [deck, 9, 'PPTX', '13 slides'],
    [model, 9, 'XLSX', '6 tabs'],
    [model, 1, 'XLSX', '3 tabs'],
    [memo, 5, 'DOCX', '10 pp'],
    [{ ...consulting, previewVariant: 'pdf' as const }, 3, 'PDF', '6 pp'],
    [{ ...consulting, previewVariant: 'poster' as never }, 1, 'DOCX', '2 pp'],
  ])('a %o template with %i sections makes %s of %s', async (template, n, kind, size) => {
    const a = await page();
    const { document: doc } = await assemble(a, { ...base, template, content: sections(n) });
    expect([doc.kind, doc.size, doc.content]).toEqual([kind, size, sections(n)]);
  });

  it.each([[4, 'user'], [3, 'user'], [2, 'ai'], [0, 'ai']])('reuse count %i is made by %s, with no brief attached when none is given', async (reuseCount, by) => {
    const a = await page();
    const { document: doc } = await assemble(a, { ...base, reuseCount, content: sections(1) });
    expect([doc.createdBy, doc.briefIds, doc.title, doc.project]).toEqual([by, [], 'Atlas launch — Consulting SOW', 'prj_atlas']);
  });

  it('counts one use on the standard and the design system as read, changing nothing else, and counts on from the result', async () => {
    const a = await page();
    const STD = 'documents/registry/standards/std-consulting-sow.json';
    const DS = 'documents/registry/designsystems/ds-halvenda.json';
    // Another writer's fields and key order stay as they are.
    const theirs = JSON.stringify({ owner: 'usr_ada', ...sow, tags: ['legal'] }, null, 2);
    files()[STD] = { content: Buffer.from(theirs), modified: '' };
    files()[DS] = { content: Buffer.from(JSON.stringify(halvenda, null, 2)), modified: '' };
    const [standard] = (await a.registry.listStandards()).filter((s) => s.id === sow.id);
    const [designSystem] = (await a.registry.listDesignSystems()).filter((d) => d.id === halvenda.id);

    const first = await assemble(a, { ...base, standard, designSystem, content: sections(2) });
    expect([first.standard.usedBy, first.designSystem.usedBy]).toEqual([13, 15]);
    expect(await first.countsWritten).toBe(true);
    expect([writesTo(STD), writesTo(DS)].map((w) => w.length)).toEqual([1, 1]);
    expect(stored(STD)).toBe(theirs.replace('"usedBy": 12', '"usedBy": 13'));
    expect(stored(DS)).toBe(JSON.stringify(halvenda, null, 2).replace('"usedBy": 14', '"usedBy": 15'));

    await assemble(a, { ...base, standard: first.standard, designSystem: first.designSystem, content: sections(2) });
    expect(JSON.parse(stored(STD)!).usedBy).toBe(14);
    expect(JSON.parse(stored(DS)!).usedBy).toBe(16);
  });

  it.each([
    ['no count', (() => { const { usedBy: _u, ...rest } = sow; return rest; })()],
    ['a count written as text', { ...sow, usedBy: '12' }],
    ['no number for a count', { ...sow, usedBy: null }],
  ])('writes no use back for a standard with %s', async (_name, standard) => {
    const a = await page();
    const result = await assemble(a, { ...base, standard: standard as never, content: sections(1) });
    expect(local.svc.log.filter('PUT', FILE).map(pathOf).filter((p) => !p.startsWith('documents/library/'))).toEqual([
      'documents/registry/designsystems/ds-halvenda.json',
    ]);
    expect(result.standard).toBe(standard);
  });

  it('returns the record and says it is not saved when the library write fails', async () => {
    const a = await page();
    local.svc.switches.respond({ method: 'PUT', path: FILE, query: {}, status: 500, body: 'boom', times: 1 });
    const { document: doc, saved, countsWritten } = await assemble(a, { ...base, content: sections(2) });
    expect(saved).toBe(false);
    expect(await countsWritten).toBe(true);
    expect(doc.content).toEqual(sections(2));
    expect(stored(`documents/library/${doc.id}.json`)).toBeUndefined();
  });
});
