import { describe, expect, it } from 'vitest';
import { ALL_CLEAR, PULLING_TODAY, daySentence, vaultToday } from './day-summary';
import { runsText } from './text-runs';

const steps = (...items: object[]) => ({ groups: [{ items }] });

describe('the day in the vault', () => {
  it.each([
    [
      'one step due TODAY and one CRITICAL risk',
      steps({ text: 'Ship', due: 'Due TODAY' }), [{ severity: 'CRITical' }], [],
      'You have 1 due today, and 1 critical risk.',
    ],
    ['three open steps, one meeting', steps({ text: 'a' }, { text: 'b' }, { text: 'c', due: 'tomorrow' }), [], [{}], 'You have 3 open steps, 1 meeting.'],
    ['no steps, two meetings', steps(), [], [{}, {}], 'You have 0 open steps, 2 meetings.'],
    ['no steps, no meetings, three plain risks', steps(), [{ severity: 'high' }, {}, { level: 'low' }], [], ALL_CLEAR],
    ['one open step', steps({ text: 'a' }), [], [], 'You have 1 open step.'],
    ['two critical of three', steps({ when: 'today' }, { when: 'Today' }), [{ sev: 'crit' }, { level: 'critical' }, {}], [{}], 'You have 2 due today, 1 meeting, and 2 critical risks.'],
  ])('%s', (_, ns, risks, meetings, sentence) => {
    expect(runsText(daySentence(vaultToday(ns, risks, meetings)))).toBe(sentence);
  });

  it('reads every shape of the next-steps answer and the first present state field', () => {
    const answer = {
      sections: [{ tasks: [{ done: false, checked: true }, { checked: true }] }, { steps: [{ completed: 1 }, { done: null, completed: '' }] }],
      items: [{ date: 'today' }, { done: 'yes' }],
    };
    // done false wins over checked true; null is skipped; '' is not true.
    expect(vaultToday(answer, [], [])).toEqual({ open: 3, due: 1, risks: 0, crit: 0, meetings: 0 });
    expect(vaultToday({ groups: [{ items: [{}] }], sections: [{ items: [{}, {}] }] }, [], []).open).toBe(1);
  });

  it('counts nothing from answers of another shape, and says so before the summary is in', () => {
    expect(vaultToday(null, null, 'x')).toEqual({ open: 0, due: 0, risks: 0, crit: 0, meetings: 0 });
    expect(runsText(daySentence(null))).toBe(PULLING_TODAY);
  });

  it('puts the counts in bold and the critical count in the danger colour', () => {
    const runs = daySentence({ open: 2, due: 0, risks: 1, crit: 1, meetings: 3 });
    expect(runs.filter((r) => r.tone).map((r) => [r.text, r.tone])).toEqual([['2', 'strong'], ['3', 'strong'], ['1', 'strong-danger']]);
  });
});
