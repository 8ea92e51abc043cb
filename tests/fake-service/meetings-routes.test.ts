// @vitest-environment jsdom
// The local service's meetings API, called through the page's meetings client
// the way the Meetings surface calls it, and raw where the client would never
// send such a request (no mutation id, wrong types, a repeated id).
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService, type FakeService } from './server.mjs';

vi.setConfig({ testTimeout: 30_000 });

let svc: FakeService;
beforeAll(async () => {
  svc = await startFakeService();
});
afterAll(() => svc.close());

beforeEach(async () => {
  svc.switches.reset();
  svc.log.clear();
  const seedModule: string = './seed.mjs';
  const { seed } = (await import(seedModule)) as { seed: () => FakeService['data'] };
  const fresh = seed();
  for (const key of ['meetings', 'plan', 'vault']) svc.data[key] = fresh[key];
});

async function client() {
  vi.resetModules();
  localStorage.clear();
  localStorage.setItem('lyrvan.api.base', svc.url);
  localStorage.setItem('lyrvan.tok.access', SAMPLE_PERSONAL_TOKEN);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', 'org_northwind');
  return import('../../web/meetings/client');
}

async function raw(method: string, path: string, body?: unknown, mutationId?: string) {
  const headers: Record<string, string> = { Authorization: `Bearer ${SAMPLE_PERSONAL_TOKEN}`, 'Content-Type': 'application/json' };
  if (mutationId) headers['X-Lyrvan-Mutation-Id'] = mutationId;
  const res = await fetch(svc.url + path, { method, headers, body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body) });
  return { status: res.status, type: res.headers.get('content-type'), body: await res.json() };
}

const meeting = (id: string) => (svc.data.meetings.org_northwind as Array<Record<string, any>>).find((m) => m.id === id)!; // eslint-disable-line @typescript-eslint/no-explicit-any
const M = '/api/mobile/meetings';

describe('a live capture, start to summary', () => {
  it('creates, takes segments and notes, stops, writes the note, summarises and commits actions', async () => {
    const c = await client();
    const created = await c.createMeeting({ title: 'Design crit', template: 'standup', project_id: 'prj_atlas', source: 'desktop-dual' });
    const id = String(created.id);
    expect(created.meeting).toMatchObject({ id, title: 'Design crit', status: 'live', project_id: 'prj_atlas', attendees: [] });
    await c.appendTranscript(id, [{ speaker: 'Me', text: 'We agreed to ship the new nav.', ts: 1200 }]);
    await c.appendTranscript(id, [{ speaker: 'Them', text: 'I will send the mockups tonight.', ts: 5400 }]);
    await c.saveMeetingNotes(id, '- nav ships\n');
    await c.stopMeeting(id, 3);
    await c.enhanceMeeting(id, 'standup', 'pallix-fast');

    const detail = await c.getMeeting(id);
    expect(detail.transcript).toBe('**Me:** We agreed to ship the new nav.\n**Them:** I will send the mockups tonight.');
    expect(detail.raw_notes).toBe('- nav ships\n');
    expect(detail.note_path).toBe(`meetings/${id}.md`);
    expect(detail.meeting).toMatchObject({ status: 'done', duration_min: 3, enhanced: true });
    expect(detail.meeting).not.toHaveProperty('transcript');
    expect(svc.data.vault.org_northwind[detail.note_path].content.toString('utf8')).toContain('**Them:** I will send the mockups tonight.');

    const summary = await c.summarizeMeeting(id, { template: 'standup' });
    expect(summary.decisions).toEqual(['We agreed to ship the new nav.']);
    expect(summary.action_items).toEqual([{ text: 'I will send the mockups tonight.', assignee: 'Them' }]);
    expect(summary.outline!.map((o) => o.ref)).toEqual(['We agreed to ship the new nav.', 'I will send the mockups tonight.']);
    expect((await c.getMeetingSummary(id)).summary).toEqual(summary);

    await c.commitMeetingActions(id, ['Send the mockups']);
    const task = (svc.data.plan.org_northwind as Array<Record<string, unknown>>).find((i) => i.title === 'Send the mockups');
    expect(task).toMatchObject({ type: 'task', scope: 'project', project: 'Atlas launch' });
    expect(svc.data.vault.org_northwind[String(task!.source)].content.toString('utf8')).toContain('- [ ] Send the mockups');
  });

  it('keeps a stored summary whose outline quotes the transcript, and stored diagrams; a new diagram is stored too', async () => {
    const c = await client();
    const detail = await c.getMeeting('mtg_atlas_weekly');
    const lines = detail.transcript.split('\n');
    const stored = await c.getMeetingSummary('mtg_atlas_weekly');
    for (const entry of stored.summary!.outline!) expect(lines.some((l) => l.includes(entry.ref!))).toBe(true);
    expect(stored.diagrams.map((d) => d.kind)).toEqual(['flow', 'timeline']);
    expect((await c.getMeetingSummary('mtg_pricing')).summary).toBeNull();

    const mindmap = await c.generateDiagram('mtg_atlas_weekly', { kind: 'mindmap' });
    expect(mindmap.nodes!.length).toBe(4);
    expect(mindmap.edges!.every((e) => e.from === 'root')).toBe(true);
    expect((await c.getMeetingSummary('mtg_atlas_weekly')).diagrams.map((d) => d.kind)).toEqual(['flow', 'timeline', 'mindmap']);
    expect(await c.consolidateMeeting('mtg_atlas_weekly')).toEqual({ ok: true });
    expect(meeting('mtg_atlas_weekly').consolidated).toBe(true);
  });

  it('answers questions across meetings, about one, and the roll-up by window, project and person', async () => {
    const c = await client();
    expect((await c.askMeetings({ prompt: 'Status?', project_id: 'prj_atlas' })).answer).toMatch(/^Across 1 meeting:\n\n- \*\*Atlas weekly\*\*/);
    expect((await c.askMeetings({ prompt: 'Catch me up', meeting_id: 'mtg_field_live' })).answer).toContain('- Them: Harbor & Vale will send');

    const week = await c.loadMeetingsRollup({ window: 7 });
    expect(week).toMatchObject({ window: 7, meetings_considered: 3, decisions: ['Record the walkthrough on Thursday'], open_actions: ['Book the studio for the walkthrough'] });
    expect(week.sentiment_note).toBeTruthy();
    expect((await c.loadMeetingsRollup({ window: 7, project: 'prj_field' })).meetings_considered).toBe(1);
    expect((await c.loadMeetingsRollup({ window: 7, person: 'usr_jon' })).meetings_considered).toBe(1);
    expect(await c.loadMeetingsRollup({ window: 1, project: 'prj_site' })).toEqual({ window: 1, top_topics: [], decisions: [], open_actions: [], risks: [], meetings_considered: 0 });
  });
});

describe('checks', () => {
  const changes: Array<[string, string, unknown]> = [
    ['POST', M, { title: 'x', template: 'default', source: 'desktop-dual' }],
    ['POST', `${M}/mtg_pricing/transcript`, { segments: [{ speaker: 'Me', text: 'a', ts: 0 }] }],
    ['PUT', `${M}/mtg_pricing/notes`, 'notes'],
    ['POST', `${M}/mtg_pricing/stop`, { duration_min: 1 }],
    ['POST', `${M}/mtg_pricing/enhance`, { template: 'default', llm_id: '' }],
    ['POST', `${M}/mtg_pricing/commit-actions`, { items: ['a'], target: '' }],
  ];
  it.each(changes)('%s %s needs a mutation id', async (method, path, body) => {
    const res = await raw(method, path, body);
    expect([res.status, res.body.error]).toEqual([400, 'mutation_id_required']);
    expect((await raw(method, path, body, 'mid-1')).status).toBe(200);
  });

  const wrong: Array<[string, unknown]> = [
    [M, { title: 'x', template: 'default', source: 'phone' }],
    [M, { title: 'x', template: 'default', source: 'desktop-dual', attendees: 'Ana' }],
    [`${M}/mtg_pricing/transcript`, { segments: [] }],
    [`${M}/mtg_pricing/transcript`, { segments: [{ speaker: 'Me', text: '  ', ts: 0 }] }],
    [`${M}/mtg_pricing/transcript`, { segments: [{ speaker: 'Me', text: 'a', ts: '0' }] }],
    [`${M}/mtg_pricing/stop`, { duration_min: 1.5 }],
    [`${M}/mtg_pricing/enhance`, { template: 'default' }],
    [`${M}/mtg_pricing/commit-actions`, { items: [], target: '' }],
    [`${M}/mtg_pricing/summarize`, { llm_id: '', template: '', use_notes: 'yes' }],
    [`${M}/mtg_pricing/diagram`, { kind: 'pie', llm_id: '', focus: '' }],
    [`${M}/ask`, { prompt: 'x', llm_id: '' }],
  ];
  it.each(wrong)('%s refuses %j', async (path, body) => {
    const res = await raw('POST', path, body, `mid-${Math.random()}`);
    expect(res.status).toBe(400);
    expect(res.type).toMatch(/^application\/json/);
  });

  it('answers 404 for an unknown meeting and 400 for a bad roll-up window, as JSON', async () => {
    for (const [method, path, body] of [['GET', `${M}/nope`], ['GET', `${M}/nope/summary`], ['POST', `${M}/nope/summarize`, { llm_id: '', template: '', use_notes: true }]] as const) {
      const res = await raw(method, path, body);
      expect([res.status, res.body.error]).toEqual([404, 'not_found']);
    }
    expect((await raw('GET', `${M}/rollup?window=0`)).status).toBe(400);
  });

  it('replays the first answer to a repeated mutation id and changes nothing', async () => {
    const seg = { segments: [{ speaker: 'Me', text: 'Once only', ts: 100 }] };
    const first = await raw('POST', `${M}/mtg_pricing/transcript`, seg, 'mid-seg');
    const again = await raw('POST', `${M}/mtg_pricing/transcript`, seg, 'mid-seg');
    expect(again).toEqual(first);
    expect(meeting('mtg_pricing').transcript).toEqual([{ speaker: 'Me', text: 'Once only', ts: 100 }]);

    const a = await raw('POST', M, { title: 'Twice', template: 'default', source: 'desktop-inperson' }, 'mid-create');
    const b = await raw('POST', M, { title: 'Twice', template: 'default', source: 'desktop-inperson' }, 'mid-create');
    expect(b.body.id).toBe(a.body.id);
    expect((svc.data.meetings.org_northwind as unknown[]).filter((m) => (m as { title: string }).title === 'Twice')).toHaveLength(1);
    // A fresh id is a new request.
    await raw('POST', `${M}/mtg_pricing/transcript`, seg, 'mid-seg-2');
    expect(meeting('mtg_pricing').transcript).toHaveLength(2);
  });
});
