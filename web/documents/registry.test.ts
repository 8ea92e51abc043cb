// @vitest-environment jsdom
// The registry against the local service: which files seeding writes, with
// which bytes and headers and in which order, when it writes nothing, and
// what a listing keeps of a folder.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useLocalService } from '../foundation/testing/local-service';
import { sampleBriefs, sampleDesignSystems, sampleStandards, sampleTemplates } from './samples';

vi.setConfig({ testTimeout: 30_000 });

const FILE = '/api/mobile/vault/file';
const TREE = '/api/mobile/vault/tree';
const ROOT = 'documents/registry';
const KINDS = ['standards', 'templates', 'briefs', 'designsystems'] as const;
const SAMPLES = { standards: sampleStandards, templates: sampleTemplates, briefs: sampleBriefs, designsystems: sampleDesignSystems };
const UUID7 = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const ISO_MS = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

const local = useLocalService();
const page = () => local.page(() => import('./registry'));
const golden = (name: string) => readFileSync(join(__dirname, 'testdata', name), 'utf8');

type VaultFile = { content: Buffer; modified: string; contentType?: string };
const files = () => local.svc.data.vault.org_northwind as Record<string, VaultFile>;
const stored = (path: string) => files()[path]?.content.toString('utf8');
const put = (path: string, text: string) => {
  files()[path] = { content: Buffer.from(text), modified: new Date(0).toISOString() };
};
const pathOf = (e: { query: string }) => new URLSearchParams(e.query).get('path') ?? '';
const writes = () => local.svc.log.filter('PUT', FILE);
const writtenPaths = () => writes().map(pathOf);

/** An empty registry and library, then the given files, by path under "documents/registry". */
function registry(entries: Record<string, string> = {}) {
  for (const p of Object.keys(files())) if (p.startsWith('documents/')) delete files()[p];
  for (const [name, text] of Object.entries(entries)) put(`${ROOT}/${name}`, text);
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('seedRegistry', () => {
  it('fills an empty registry with the 15 samples in their exact bytes and headers, then the 4 markers', async () => {
    registry();
    const r = await page();
    await r.seedRegistry();

    const samples = KINDS.flatMap((k) => SAMPLES[k].map((s) => `${ROOT}/${k}/${s.id}.json`));
    expect(samples).toHaveLength(15);
    const markers = KINDS.map((k) => `${ROOT}/${k}/.seeded`);
    expect(Object.keys(files()).filter((p) => p.startsWith(ROOT + '/')).sort()).toEqual([...samples, ...markers].sort());

    // The files as written out by hand: key order, indentation, no final line break, UTF-8.
    for (const [kind, id] of [['standards', 'std-qbr'], ['templates', 'tpl-deck'], ['briefs', 'brief-pricing'], ['designsystems', 'ds-yarrowfen']]) {
      expect(stored(`${ROOT}/${kind}/${id}.json`), id).toBe(golden(`${id}.json`));
    }
    expect(stored(`${ROOT}/standards/std-qbr.json`)).toMatch(/^\{\n {2}"id": "std-qbr",\n {2}"name": "Quarterly Business Review",\n {2}"source": "exchange",\n {2}"sections": 7,/);
    expect(files()[`${ROOT}/designsystems/ds-yarrowfen.json`].content.includes(Buffer.from('"Söhne · Tiempos"', 'utf8'))).toBe(true);
    for (const k of KINDS) for (const s of SAMPLES[k]) expect(stored(`${ROOT}/${k}/${s.id}.json`)).toBe(JSON.stringify(s, null, 2));

    const ids = writes().map((e) => e.headers['x-lyrvan-mutation-id']);
    expect(ids).toHaveLength(19);
    expect(ids.every((id) => UUID7.test(id))).toBe(true);
    expect(new Set(ids).size).toBe(19);
    for (const e of writes()) {
      const marker = pathOf(e).endsWith('/.seeded');
      expect(e.headers['content-type'], pathOf(e)).toBe(marker ? 'text/plain; charset=utf-8' : 'application/json; charset=utf-8');
      if (marker) expect(e.body).toMatch(ISO_MS);
    }
    expect(local.svc.log.entries.every((e) => e.query.endsWith('&org=org_northwind'))).toBe(true);
  });

  it('runs the four kinds at once and writes one kind\'s files one after another, in table order, the marker last', async () => {
    registry();
    const r = await page();
    // The four markers are asked for before any of them answers.
    const markers = local.svc.switches.hold({ method: 'GET', path: FILE, times: 4 });
    local.svc.switches.latencyMs = 5;
    const seeding = r.seedRegistry();
    const asked = await markers.arrived(4);
    expect(asked.map(pathOf).sort()).toEqual(KINDS.map((k) => `${ROOT}/${k}/.seeded`).sort());
    markers.releaseAll();
    await seeding;

    for (const k of KINDS) {
      const mine = writes().filter((e) => pathOf(e).startsWith(`${ROOT}/${k}/`));
      expect(mine.map(pathOf)).toEqual([...SAMPLES[k].map((s) => `${ROOT}/${k}/${s.id}.json`), `${ROOT}/${k}/.seeded`]);
      for (let i = 1; i < mine.length; i++) expect(mine[i].at, `${k} #${i}`).toBeGreaterThanOrEqual(mine[i - 1].answeredAt!);
    }
  });

  it('sends nothing on a second call, and only the four marker reads in a new load', async () => {
    registry();
    const r = await page();
    await r.seedRegistry();
    local.svc.log.clear();
    await r.seedRegistry();
    expect(local.svc.log.entries).toEqual([]);

    const again = await page();
    await again.seedRegistry();
    expect(local.svc.log.entries.map((e) => `${e.method} ${pathOf(e)}`).sort()).toEqual(KINDS.map((k) => `GET ${ROOT}/${k}/.seeded`).sort());
  });

  const RISK = `${ROOT}/standards/std-risk.json`;
  const edited = JSON.stringify({ ...sampleStandards[2], usedBy: 40, owner: 'usr_ada' }, null, 2);
  interface Unknowable {
    name: string;
    files: Record<string, string>;
    fail: Array<{ method: string; path: string; status: number; query?: Record<string, string> }>;
    written: string[];
    unchanged?: string;
  }
  it.each<Unknowable>([
    {
      name: 'the markers and the listing answer 503: nothing is written',
      files: {}, fail: [{ method: 'GET', path: FILE, status: 503 }, { method: 'GET', path: TREE, status: 503 }],
      written: [],
    },
    {
      name: 'the markers answer 503 over an empty folder: nothing is written',
      files: {}, fail: [{ method: 'GET', path: FILE, status: 503 }],
      written: [],
    },
    {
      name: 'the markers are missing and the listing answers 503: nothing is written',
      files: {}, fail: [{ method: 'GET', path: TREE, status: 503 }],
      written: [],
    },
    {
      name: 'a listed record answers 503: that kind is left for the next load',
      files: { 'standards/std-risk.json': edited }, fail: [{ method: 'GET', path: FILE, query: { path: RISK }, status: 503 }],
      written: KINDS.filter((k) => k !== 'standards').flatMap((k) => [...SAMPLES[k].map((s) => `${ROOT}/${k}/${s.id}.json`), `${ROOT}/${k}/.seeded`]),
      unchanged: edited,
    },
  ])('$name', async ({ files: given, fail, written, unchanged }) => {
    registry(given);
    for (const rule of fail) local.svc.switches.respond({ ...rule, body: 'away' });
    const r = await page();
    await r.seedRegistry();
    expect(writtenPaths().sort()).toEqual([...written].sort());
    if (unchanged) expect(stored(RISK)).toBe(unchanged);
  });

  it.each([
    ['only a file that is not JSON: every sample beside it, then the marker', { 'bad.json': '{"id": ' }, sampleStandards.map((s) => s.id)],
    ['only an unparsable std-risk.json: the other four samples, the file left as it is', { 'std-risk.json': '{"id": "std-risk",' }, ['std-consulting-sow', 'std-qbr', 'std-proposal', 'std-brief']],
    ['an edited std-risk.json and no marker: no sample, the marker, the file left as it is', { 'std-risk.json': edited }, []],
    ['only files that are no records: the samples, never over a listed name', { 'STD-QBR.JSON': '[]', 'n.json': '{"name":"x"}' }, ['std-consulting-sow', 'std-risk', 'std-proposal', 'std-brief']],
  ])('standards folder with %s', async (_name, given, seeded) => {
    registry(Object.fromEntries(Object.entries(given).map(([n, t]) => [`standards/${n}`, t])));
    const r = await page();
    await r.seedRegistry();
    const mine = writtenPaths().filter((p) => p.startsWith(`${ROOT}/standards/`));
    expect(mine).toEqual([...seeded.map((id) => `${ROOT}/standards/${id}.json`), `${ROOT}/standards/.seeded`]);
    for (const [n, t] of Object.entries(given)) expect(stored(`${ROOT}/standards/${n}`)).toBe(t);
  });

  it('leaves a kind whose marker reads alone, whatever the marker holds and even with no records', async () => {
    registry({ 'templates/.seeded': '', 'briefs/.seeded': 'not a date' });
    const r = await page();
    await r.seedRegistry();
    expect(writtenPaths().filter((p) => p.startsWith(`${ROOT}/templates/`) || p.startsWith(`${ROOT}/briefs/`))).toEqual([]);
    expect(await r.listTemplates()).toEqual([]);
  });
});

describe('listing', () => {
  it('keeps the objects with a text id, in listing order though the answers arrive reversed, with every field', async () => {
    const brief = { id: 'rb-1', topic: 'Onboarding', source: 'yours', sourceCount: 3, freshness: 'just now', findings: ['a'], title: 'Onboarding', sections: [{ h: 'x', body: ['y'] }] };
    const upper = { id: 'brief-upper', topic: 'Upper', source: 'exchange', sourceCount: 1, freshness: '1d ago', findings: [] };
    registry({
      'briefs/bad.json': '{"id": "bad"',
      'briefs/x.md': '# not a record',
      'briefs/.seeded': new Date().toISOString(),
      'briefs/sub/inner.json': JSON.stringify({ id: 'inner' }),
      'briefs/UPPER.JSON': JSON.stringify(upper),
      'briefs/rb-1.json': JSON.stringify(brief),
      'briefs/rb-1.md': '# Onboarding\n',
      'briefs/five.json': '5',
      'briefs/list.json': '[]',
      'briefs/noid.json': '{"name":"x"}',
    });
    const r = await page();
    const hold = local.svc.switches.hold({ method: 'GET', path: FILE, times: 6 });
    const listing = r.listBriefs();
    const reads = await hold.arrived(6);
    expect(reads.map(pathOf).sort()).toEqual(['bad.json', 'five.json', 'list.json', 'noid.json', 'rb-1.json', 'UPPER.JSON'].map((n) => `${ROOT}/briefs/${n}`).sort());
    for (let i = 5; i >= 0; i--) {
      hold.release(i);
      await vi.waitFor(() => expect(reads[i].status).not.toBe(0));
    }
    expect(await listing).toEqual([brief, upper]);
  });

  it('reads a large folder a few files at a time, every record in listing order', async () => {
    registry();
    const names = Array.from({ length: 30 }, (_, i) => `doc-${String(i).padStart(2, '0')}`);
    for (const id of names) put(`documents/library/${id}.json`, JSON.stringify({ id }));
    const r = await page();
    // Reads the page has begun and not yet been answered, counted where they start.
    const send = globalThis.fetch;
    let pending = 0;
    let most = 0;
    vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
      if (!String(input).includes(FILE)) return send(input, init);
      most = Math.max(most, ++pending);
      return send(input, init).finally(() => pending--);
    });
    const hold = local.svc.switches.hold({ method: 'GET', path: FILE });
    const listing = r.listDocuments();
    for (let k = 0; k < names.length; k++) {
      await hold.arrived(Math.min(names.length, k + r.FOLDER_READERS));
      hold.release(k);
    }
    expect((await listing).map((d) => d.id)).toEqual(names);
    expect(most).toBe(r.FOLDER_READERS);
  });

  it('addresses the vault with the active organisation, and without one when none is active', async () => {
    registry({ 'templates/tpl-a.json': JSON.stringify({ id: 'tpl-a' }) });
    const r = await page();
    expect((await r.listTemplates()).map((t) => t.id)).toEqual(['tpl-a']);
    expect(local.svc.log.entries.map((e) => e.query)).toEqual([
      `?prefix=${encodeURIComponent(`${ROOT}/templates`)}&org=org_northwind`,
      `?path=${encodeURIComponent(`${ROOT}/templates/tpl-a.json`)}&org=org_northwind`,
    ]);
    local.svc.log.clear();
    localStorage.removeItem('lyrvan.active.org');
    await r.listTemplates();
    expect(local.svc.log.entries.map((e) => [e.query, e.headers['x-lyrvan-active-org']])).toEqual([
      [`?prefix=${encodeURIComponent(`${ROOT}/templates`)}`, undefined],
      [`?path=${encodeURIComponent(`${ROOT}/templates/tpl-a.json`)}`, undefined],
    ]);
  });

  it('gives an empty list for a folder that cannot be listed, and reads the library folder for documents', async () => {
    registry();
    put('documents/library/doc-1.json', JSON.stringify({ id: 'doc-1', title: 'T' }));
    const r = await page();
    expect((await r.listDocuments()).map((d) => d.id)).toEqual(['doc-1']);
    local.svc.switches.respond({ method: 'GET', path: TREE, status: 500, body: 'down' });
    expect(await r.listDocuments()).toEqual([]);
  });

  it('filters by project: all for no project; else that project\'s records and those of none', async () => {
    const r = await page();
    const recs = [{ id: 'a', project: 'p1' }, { id: 'b', project: '' }, { id: 'c' }, { id: 'd', project: 'p2' }];
    expect(r.filterByProject(recs, '').map((x) => x.id)).toEqual(['a', 'b', 'c', 'd']);
    expect(r.filterByProject(recs, 'p1').map((x) => x.id)).toEqual(['a', 'b', 'c']);
    expect(r.filterByProject(recs, 'p2').map((x) => x.id)).toEqual(['b', 'c', 'd']);
  });
});

describe('saving', () => {
  it('writes a record under its id as given, extra fields and all', async () => {
    registry();
    const r = await page();
    const rec = { ...sampleTemplates[0], id: 'tpl-x', project: 'prj_atlas', theirs: { kept: true } };
    expect(await r.saveTemplate(rec)).toBe(true);
    expect(writtenPaths()).toEqual([`${ROOT}/templates/tpl-x.json`]);
    expect(stored(`${ROOT}/templates/tpl-x.json`)).toBe(JSON.stringify(rec, null, 2));
  });

  it.each([
    ['saveStandard', '../../notes/x'],
    ['saveTemplate', 'a/b'],
    ['saveBrief', '..'],
    ['saveDesignSystem', ''],
    ['saveDocument', '../library-x'],
  ] as const)('%s of the id %j answers false and sends nothing', async (op, id) => {
    const r = await page();
    expect(await (r[op] as (x: unknown) => Promise<boolean>)({ id })).toBe(false);
    expect(local.svc.log.entries).toEqual([]);
  });

  it.each([
    ['a failed write', { status: 500, body: 'boom' }],
    ['a rate-limited write', { status: 429, body: 'slow' }],
    ['an answer that is not JSON', { status: 200, body: '<html>proxy</html>' }],
  ])('answers false after %s', async (_name, answer) => {
    const r = await page();
    local.svc.switches.respond({ method: 'PUT', path: FILE, ...answer });
    expect(await r.saveStandard({ ...sampleStandards[0], id: 'std-x' })).toBe(false);
  });
});

describe('newRegistryId', () => {
  it('joins the time, the counter (1 first in a load, 0 after 99999) and the random number, in base 36', async () => {
    const r = await page();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2026, 0, 5, 9, 30, 0, 123));
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    expect(r.newRegistryId('doc')).toBe('doc-mk0ym7nf-14zsov');
    expect(r.newRegistryId('std')).toBe('std-mk0ym7nf-24zsov');
    for (let i = 3; i < 99999; i++) r.newRegistryId('x');
    vi.spyOn(Math, 'random').mockReturnValue(0.999999999);
    expect(r.newRegistryId('ds')).toBe('ds-mk0ym7nf-255r9zldq');
    vi.spyOn(Math, 'random').mockReturnValue(0);
    expect(r.newRegistryId('tpl')).toBe('tpl-mk0ym7nf-00');
  });
});

describe('Exchange', () => {
  it('lists a kind\'s offers in order and reads one offer, naming the organisation in the query', async () => {
    const r = await page();
    expect((await r.searchExchange('standards')).map((i) => [i.id, i.price, i.installs])).toEqual([
      ['xs-soc2', 'Free', '1.2k'], ['xs-msa', '$49', '1,340'], ['xs-dpa', '$19', '312'],
    ]);
    expect(await r.fetchExchangeItem('briefs', 'xb-edge')).toMatchObject({ id: 'xb-edge', findings: ['On-device inference is cheaper past 40k requests a day', 'Quantised models lose under 2% accuracy'] });
    expect(local.svc.log.entries.map((e) => e.url)).toEqual([
      '/api/mobile/exchange/standards?org=org_northwind',
      '/api/mobile/exchange/briefs/xb-edge?org=org_northwind',
    ]);
    local.svc.log.clear();
    localStorage.removeItem('lyrvan.active.org');
    await r.searchExchange('templates');
    expect(local.svc.log.entries.map((e) => e.url)).toEqual(['/api/mobile/exchange/templates']);
  });

  it.each([
    ['no items', {}],
    ['items that are no list', { items: { id: 'x' } }],
    ['a failure', null],
  ])('gives an empty list for an answer with %s, and keeps only objects with a text id', async (_name, body) => {
    const r = await page();
    local.svc.switches.respond({ method: 'GET', path: '/api/mobile/exchange/designsystems', ...(body ? { status: 200, body } : { status: 500, body: 'down' }) });
    expect(await r.searchExchange('designsystems')).toEqual([]);
    local.svc.switches.rules.length = 0;
    local.svc.switches.respond({ method: 'GET', path: '/api/mobile/exchange/designsystems', status: 200, body: { items: [null, 5, { name: 'no id' }, { id: 'ok', name: 'Ok' }] } });
    expect(await r.searchExchange('designsystems')).toEqual([{ id: 'ok', name: 'Ok' }]);
  });

  it('gives null for a detail that fails or is not an object', async () => {
    const r = await page();
    expect(await r.fetchExchangeItem('standards', 'xs-none')).toBeNull();
    local.svc.switches.respond({ method: 'GET', path: '/api/mobile/exchange/standards/xs-soc2', status: 200, body: [1] });
    expect(await r.fetchExchangeItem('standards', 'xs-soc2')).toBeNull();
  });
});
