import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadLlms, loadMeetings, loadNextSteps, loadProjects, loadRisks, loadSessions, riskSeverity, riskSourcePath, stepDone, stepDue, stepGroups, groupSteps, stepText } from './loaders';
import { normaliseProject, projectList, projectScope, refreshProjects, scopeLabel, setPersonScope, isPersonScoped, personScope } from './work-scope';
import { currentUser } from './orgs';

// Answers by path (query included); anything else is a 404.
function service(answers: Record<string, () => Response>) {
  const fetch = vi.fn(async (url: string) => {
    const path = url.replace(/^https?:\/\/[^/]+/, '');
    return answers[path]?.() ?? new Response('{"error":"not_found"}', { status: 404 });
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}
const json = (v: unknown, status = 200) => () => new Response(JSON.stringify(v), { status });
const raw = (text: string, status = 200) => () => new Response(text, { status });

afterEach(() => vi.unstubAllGlobals());

describe('loaders', () => {
  const cases: Array<[string, () => Promise<unknown>, string, string, unknown]> = [
    ['projects', loadProjects, '/api/mobile/projects', 'projects', []],
    ['risks', loadRisks, '/api/mobile/risks', 'risks', []],
    ['sessions', () => loadSessions(), '/api/mobile/sessions?scope=user', 'sessions', []],
    ['meetings', loadMeetings, '/api/mobile/meetings', 'meetings', []],
    ['models', loadLlms, '/api/mobile/llm-registry', 'llms', []],
  ];

  it.each(cases)('%s: the answer\'s list as sent', async (_, load, path, member) => {
    const records = [{ id: 'a', extra: { kept: true } }, { id: 'b' }];
    service({ [path]: json({ [member]: records, other: 1 }) });
    expect(await load()).toEqual(records);
  });

  it.each(cases)('%s: empty on 500, a missing member, a non-list, no JSON, an empty body or no network', async (_, load, path, member, empty) => {
    for (const answer of [json({ error: 'x' }, 500), json({}), json({ [member]: 'nope' }), raw('<html>'), raw(''), json(null)]) {
      service({ [path]: answer });
      expect(await load()).toEqual(empty);
    }
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('offline'); }));
    expect(await load()).toEqual(empty);
  });

  it('tells an unreachable service (no answer, 5xx) apart from other failures, which still give the empty value', async () => {
    const { reached, fetchRisks } = await import('./loaders');
    const outcome = async (answer: () => Response) => {
      service({ '/api/mobile/risks': answer });
      return reached(fetchRisks(), []);
    };
    expect(await outcome(json({ error: 'x' }, 502))).toEqual({ value: [], unreachable: true });
    expect(await outcome(json({ error: 'x' }, 404))).toEqual({ value: [], unreachable: false });
    expect(await outcome(raw('<html>'))).toEqual({ value: [], unreachable: false });
    expect(await outcome(json({ risks: [{ id: 'r' }] }))).toEqual({ value: [{ id: 'r' }], unreachable: false });
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
    expect(await reached(fetchRisks(), [])).toEqual({ value: [], unreachable: true });
  });

  it('asks for a project\'s sessions with the name encoded', async () => {
    const fetch = service({});
    await loadSessions('user', 'Atlas launch');
    expect(fetch.mock.calls[0][0]).toMatch(/\/api\/mobile\/sessions\?scope=user&project=Atlas%20launch$/);
  });

  it('passes the next-steps answer whole and falls back to no groups and count 0', async () => {
    const answer = { sections: [{ title: 'Today', tasks: [{ label: 'Call Jon', when: 'today', checked: true }] }], count: 1 };
    service({ '/api/mobile/nextsteps': json(answer) });
    expect(await loadNextSteps()).toEqual(answer);
    for (const bad of [json({}, 502), raw('nope'), json([1, 2])]) {
      service({ '/api/mobile/nextsteps': bad });
      expect(await loadNextSteps()).toEqual({ groups: [], count: 0 });
    }
  });
});

describe('alternative field names', () => {
  it.each([
    [{ text: 'A', title: 'B' }, 'A', '', false],
    [{ title: 'B', due: 'today', done: false, checked: true }, 'B', 'today', false],
    [{ label: 'C', when: 'Friday', checked: true }, 'C', 'Friday', true],
    [{ task: 'D', date: '2025-03-05', completed: true }, 'D', '2025-03-05', true],
    [{ name: 'E' }, 'E', '', false],
  ])('step %j reads as %j, due %j, done %s', (step, text, due, done) => {
    expect([stepText(step), stepDue(step), stepDone(step)]).toEqual([text, due, done]);
  });

  it('reads groups and their steps under either name', () => {
    expect(stepGroups({ sections: [{ steps: [{ text: 'x' }] }] }).map(groupSteps)).toEqual([[{ text: 'x' }]]);
    expect(stepGroups({ groups: [{ items: [] }], sections: [{}] }).length).toBe(1);
    expect(stepGroups({})).toEqual([]);
  });

  it('reads a risk\'s severity and source', () => {
    expect([riskSeverity({ sev: 'high' }), riskSeverity({ level: 'low', severity: 'critical' }), riskSeverity({})]).toEqual(['high', 'critical', '']);
    expect([riskSourcePath({ source: 'vault:risks/launch.md' }), riskSourcePath({ source: 'vault://r.md' }), riskSourcePath({ source: 'r.md' })])
      .toEqual(['risks/launch.md', 'r.md', 'r.md']);
  });
});

describe('work scope', () => {
  it.each([
    [{ slug: 'atlas' }, { id: 'atlas', name: 'atlas', slug: 'atlas' }],
    [{ name: 'Atlas launch' }, { id: 'Atlas launch', name: 'Atlas launch' }],
    [{ id: 'p1', title: 'Field', next_steps: 4 }, { id: 'p1', name: 'Field', title: 'Field', next_steps: 4, count: 4 }],
    [{ id: 'p2', name: '', files: 0, count: null, next_steps: 2 }, { id: 'p2', name: '', files: 0, count: null, next_steps: 2 }],
    [{ id: '', name: 'N' }, { id: '', name: 'N' }],
  ])('normalises %j', (record, expected) => {
    expect(normaliseProject(record)).toEqual(expected);
  });

  it('labels the scope by the focused project, its id, or the focus itself', async () => {
    service({ '/api/mobile/projects': json({ projects: [{ id: 'p1', name: 'Atlas launch' }, { id: 'p2', name: '' }, { name: 'No id' }] }) });
    await refreshProjects();
    expect(projectList.value.map((p) => p.id)).toEqual(['p1', 'p2', 'No id']);
    const labels = ['', 'p1', 'p2', 'No id', 'gone'].map((scope) => {
      projectScope.value = scope;
      return scopeLabel();
    });
    expect(labels).toEqual(['All work', 'Atlas launch', 'p2', 'No id', 'gone']);
    service({ '/api/mobile/projects': json({}, 500) });
    await refreshProjects();
    expect(projectList.value).toEqual([]);
    projectScope.value = '';
  });

  it('turns "Just me" on with the user id, and leaves it off while the user is unknown', () => {
    setPersonScope(true);
    expect(isPersonScoped()).toBe(false);
    currentUser.value = { ...currentUser.value, id: 'usr_mira' };
    setPersonScope(true);
    expect([personScope.value, isPersonScoped()]).toEqual(['usr_mira', true]);
    setPersonScope(false);
    expect(personScope.value).toBe('');
  });
});
