import { describe, expect, it } from 'vitest';
import {
  firstName,
  flattenNextSteps,
  greetingFor,
  headlineRuns,
  homeChips,
  homeCounts,
  meetingRow,
  riskRow,
  type HomeLists,
} from './home-brief';
import { runsText } from './text-runs';

const at = (h: number, m = 0) => new Date(2026, 2, 2, h, m);

function lists(partial: Partial<Record<keyof HomeLists, unknown[]>>): HomeLists {
  return {
    steps: partial.steps ? flattenNextSteps({ items: partial.steps }) : [],
    risks: (partial.risks ?? []) as HomeLists['risks'],
    meetings: (partial.meetings ?? []) as HomeLists['meetings'],
    sessions: (partial.sessions ?? []) as HomeLists['sessions'],
  };
}

describe('Home brief', () => {
  it.each([
    [at(0), 'Good morning'],
    [at(11, 59), 'Good morning'],
    [at(12), 'Good afternoon'],
    [at(17, 59), 'Good afternoon'],
    [at(18), 'Good evening'],
    [at(23, 59), 'Good evening'],
  ])('greets %s with %s', (now, greeting) => {
    expect(greetingFor(now.getHours())).toBe(greeting);
  });

  it.each([
    ['Zov Duduvode', 'Zov'],
    ['Zov', 'Zov'],
    ['  Ada  Roux ', 'Ada'],
    ['', 'there'],
    [undefined, 'there'],
  ])('calls %j %j', (name, first) => {
    expect(firstName(name)).toBe(first);
  });

  it('flattens groups (not sections when both are there), then top-level items, dropping steps without text', () => {
    const steps = flattenNextSteps({
      groups: [{ items: [{ text: 'a' }], steps: [{ text: 'ignored' }] }, { tasks: [{ label: 'b', when: 'today' }] }, { steps: 'nope' }],
      sections: [{ items: [{ text: 'from sections' }] }],
      items: [{ task: 'c', date: 'Fri', completed: true }, { due: 'today' }, 'junk'],
    });
    expect(steps).toEqual([
      { text: 'a', due: '', done: false },
      { text: 'b', due: 'today', done: false },
      { text: 'c', due: 'Fri', done: true },
    ]);
    // An empty groups list is present, so sections are not read.
    expect(flattenNextSteps({ groups: [], sections: [{ items: [{ text: 'x' }] }] })).toEqual([]);
    expect(flattenNextSteps({ groups: null, sections: [{ items: [{ title: 'x', done: null, checked: 1 }] }] })).toEqual([
      { text: 'x', due: '', done: true },
    ]);
    expect(flattenNextSteps('nonsense')).toEqual([]);
  });

  it.each([
    [
      'one due today of five open, one of two risks critical, one session',
      { steps: [{ text: 'a', due: 'Today' }, { text: 'b', due: 'tomorrow' }, { text: 'c' }, { text: 'd' }, { text: 'e' }, { text: 'f', done: true }], risks: [{ severity: 'Critical' }, { severity: 'high' }], sessions: [{}] },
      at(9),
      'Good morning, Mira. You have 1 due today, 1 risk critical, and your vault holds 1 recorded session to draw on.',
    ],
    [
      'one open step, nothing critical',
      { steps: [{ text: 'a', due: 'tomorrow' }, { text: 'b', checked: true }], risks: [{ sev: 'high' }] },
      at(12),
      'Good afternoon, Mira. You have 1 open next step, and your vault holds 0 recorded sessions to draw on.',
    ],
    [
      'steps due TODAY in two spellings, two critical risks',
      { steps: [{ text: 'a', when: 'due TODAY' }, { text: 'b', due: 'Today' }], risks: [{ level: 'crit' }, { severity: 'CRITICAL' }], sessions: [{}, {}] },
      at(18),
      'Good evening, Mira. You have 2 due today, 2 risks critical, and your vault holds 2 recorded sessions to draw on.',
    ],
    ['nothing at all', {}, at(7), 'Good morning, Mira. You have 0 open next steps, and your vault holds 0 recorded sessions to draw on.'],
  ])('headline: %s', (_, data, now, text) => {
    expect(runsText(headlineRuns(now, 'Mira Halden', homeCounts(lists(data))))).toBe(text);
  });

  it('tones the counts and the whole risk clause, and keeps the name as plain text', () => {
    const runs = headlineRuns(at(9), '<b>x</b> Roux', homeCounts(lists({ steps: [{ text: 'a' }], risks: [{ severity: 'crit' }], sessions: [{}] })));
    expect(runs.filter((r) => r.tone).map((r) => [r.text, r.tone])).toEqual([['1', 'acc'], ['1 risk critical', 'danger'], ['1', 'acc']]);
    expect(runs[0].text).toBe('Good morning, <b>x</b>. You have ');
  });

  it('offers the chips with their counts, the critical one only when there is one', () => {
    const chips = (d: Parameters<typeof lists>[0]) => homeChips(homeCounts(lists(d))).map((c) => [c.label, c.dot, c.route]);
    expect(chips({ steps: [{ text: 'a' }], meetings: [{}] })).toEqual([
      ['1 open step', 'acc', '/plan'],
      ['1 meeting', 'warn', '/meetings'],
    ]);
    expect(chips({ steps: [{ text: 'a' }, { text: 'b' }], risks: [{ severity: 'crit' }, { severity: 'critical' }] })).toEqual([
      ['2 open steps', 'acc', '/plan'],
      ['2 critical risks', 'danger', '/plan'],
      ['0 meetings', 'warn', '/meetings'],
    ]);
  });

  it('shows the figures of lists the service could not answer as "—", never as 0', () => {
    const out = (l: HomeLists, unreachable: HomeLists['unreachable']) => homeCounts({ ...l, unreachable });
    const none = out(lists({}), { steps: true, risks: true, meetings: true, sessions: true });
    expect(runsText(headlineRuns(at(9), 'Mira', none))).toBe(
      'Good morning, Mira. You have — open next steps, and your vault holds — recorded sessions to draw on.',
    );
    expect(homeChips(none).map((c) => c.label)).toEqual(['— open steps', '— meetings']);
    // Only the list that failed: the others keep their counts.
    const some = out(lists({ steps: [{ text: 'a' }], risks: [{ severity: 'crit' }] }), { sessions: true, meetings: true });
    expect(runsText(headlineRuns(at(9), 'Mira', some))).toBe(
      'Good morning, Mira. You have 1 open next step, 1 risk critical, and your vault holds — recorded sessions to draw on.',
    );
    expect(homeChips(some).map((c) => c.label)).toEqual(['1 open step', '1 critical risk', '— meetings']);
  });

  it('reads meeting and risk rows through their alternative field names', () => {
    expect(meetingRow({ title: 'Atlas weekly', date: '2026-03-02', attendees: ['Mira', 'Jon'] })).toEqual({ time: '—', title: 'Atlas weekly', who: 'Mira, Jon' });
    expect(meetingRow({ time: '', when: '09:30', name: 'Standup', who: 'Ada' })).toEqual({ time: '09:30', title: 'Standup', who: 'Ada' });
    expect(meetingRow({ start: '14:00', with: [] })).toEqual({ time: '14:00', title: 'Meeting', who: '' });
    expect(riskRow({ text: 'Vendor slips', level: 'Critical' })).toEqual({ title: 'Vendor slips', severity: 'Critical', critical: true });
    expect(riskRow({ severity: 'high' })).toEqual({ title: 'Risk', severity: 'high', critical: false });
  });
});
