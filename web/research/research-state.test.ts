// @vitest-environment jsdom
// The surface's actions with the turn, the consolidation and the brief files
// held by the test: the "new=1" mark, one turn at a time, the chat id carried
// on, a turn that throws, a failed consolidation, a late markdown answer of a
// brief no longer open and a failed export.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { toastText } from '../foundation/toast';
import type { ResearchBrief } from './briefs';
import type { TurnHandlers, TurnResult } from './research-turn';

const turn = vi.hoisted(() => ({ run: vi.fn() }));
const files = vi.hoisted(() => ({ read: vi.fn(), consolidate: vi.fn() }));
vi.mock('./research-turn', () => ({ runResearchTurn: turn.run }));
vi.mock('./consolidate', () => ({ consolidateBrief: files.consolidate }));
vi.mock('./briefs', async (original) => ({
  ...(await original<typeof import('./briefs')>()),
  loadBriefs: vi.fn(async () => []),
  readBriefMarkdown: files.read,
}));

const { researchBriefs, normalizeBrief } = await import('./briefs');
const { createResearch, TURN_FAILED, SUMMARIZE_FAILED, EXPORT_FAILED } = await import('./research-state');

const brief = (id: string, title: string): ResearchBrief => normalizeBrief({ id, title, sources: [] });
/** A promise the test settles. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}
const result = (answer: string): TurnResult => ({ segments: [answer], sources: [], followups: [], answerText: answer });

beforeEach(() => {
  turn.run.mockReset();
  files.read.mockReset();
  files.consolidate.mockReset();
  researchBriefs.value = [brief('rb-a', 'Brief A'), brief('rb-b', 'Brief B')];
});

describe('the address', () => {
  it('shows the launcher once per arrival of "new=1", re-armed by its absence and by a new mount', () => {
    const r = createResearch();
    r.input.value = 'typed';
    r.followRoute('/research?new=1');
    expect([r.view.value, r.input.value]).toEqual(['launcher', '']);
    r.toLibrary();
    r.followRoute('/research?new=1&tab=2');
    expect(r.view.value).toBe('library');
    r.followRoute('/research');
    r.followRoute('/research?new=1');
    expect(r.view.value).toBe('launcher');
    // Leaving for another surface is no route of this one.
    r.followRoute('/documents?new=1&stage=2&brief=rb-a');
    expect(r.view.value).toBe('launcher');
    const again = createResearch();
    again.followRoute('/research?new=1');
    expect(again.view.value).toBe('launcher');
  });
});

describe('a session', () => {
  it('runs one turn at a time and carries the first turn’s chat id into the next', async () => {
    const first = deferred<TurnResult>();
    turn.run.mockImplementationOnce((_q, _s, _d, _p, _c, _t, h: TurnHandlers) => {
      h.onChatId?.('cht_1');
      return first.promise;
    });
    const r = createResearch();
    const started = r.start('What changed?');
    await r.send('Ignored while streaming');
    expect(turn.run).toHaveBeenCalledTimes(1);
    first.resolve(result('It changed [1].'));
    await started;
    turn.run.mockResolvedValueOnce(result('More.'));
    await r.send('Go on');
    expect(turn.run).toHaveBeenCalledTimes(2);
    expect(turn.run.mock.calls[1][4]).toBe('cht_1');
    expect(r.thread.value.map((t) => [t.role, t.text])).toEqual([
      ['user', 'What changed?'],
      ['assistant', 'It changed [1].'],
      ['user', 'Go on'],
      ['assistant', 'More.'],
    ]);
    expect(r.phase.value).toBe('ready');
  });

  it('shows the apology when a turn throws, and a failed consolidation leaves the session as it was', async () => {
    turn.run.mockRejectedValueOnce(new Error('boom'));
    files.consolidate.mockRejectedValueOnce(new Error('the brief could not be saved'));
    const r = createResearch();
    await r.start('Why?');
    expect(r.thread.value[1]).toMatchObject({ text: TURN_FAILED, segments: [TURN_FAILED] });
    await r.summarize();
    expect(toastText.value).toBe(SUMMARIZE_FAILED);
    expect([r.view.value, r.phase.value, r.summarizing.value, r.thread.value.length]).toEqual(['session', 'ready', false, 2]);
  });
});

describe('a brief', () => {
  it('never shows the markdown of a brief opened before the one now open', async () => {
    const a = deferred<string>();
    files.read.mockReturnValueOnce(a.promise).mockResolvedValueOnce('# B text');
    const r = createResearch();
    const openA = r.openBrief('rb-a');
    await r.openBrief('rb-b');
    a.resolve('# A text');
    await openA;
    expect([r.openBriefId.value, r.briefMdText.value]).toEqual(['rb-b', '# B text']);
  });

  it('reports an export it could not make', async () => {
    files.read.mockResolvedValueOnce('# A');
    const r = createResearch();
    await r.openBrief('rb-a');
    URL.createObjectURL = vi.fn(() => {
      throw new Error('no blobs');
    });
    r.exportBrief();
    expect(toastText.value).toBe(EXPORT_FAILED);
  });
});
