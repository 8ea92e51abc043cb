// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installDeferredFetch, settle, type DeferredFetch } from '../plan/testing/deferred-fetch';
import { MeetingView } from './meeting-view';
import * as insights from './insights';

// Link wiring of the Ask answer, logged with what the block held when it ran.
const wiring: string[] = [];
vi.mock('../foundation/vault-links', () => ({
  hydrateVaultLinks: (el: HTMLElement) => {
    const n = wiring.filter((w) => w.startsWith('wire')).length + 1;
    wiring.push(`wire ${n}: ${(el.textContent ?? '').trim()}`);
    return () => wiring.push(`undo ${n}`);
  },
}));

// The real heuristics, counted.
vi.mock('./insights', async (original) => {
  const actual = await original<typeof import('./insights')>();
  return { ...actual, parseTranscript: vi.fn(actual.parseTranscript), extractInsights: vi.fn(actual.extractInsights), talkTime: vi.fn(actual.talkTime) };
});

let host: HTMLElement;
let net: DeferredFetch;

beforeEach(() => {
  localStorage.setItem('lyrvan.api.base', 'http://127.0.0.1:9');
  net = installDeferredFetch();
  host = document.createElement('div');
  document.body.append(host);
  vi.mocked(insights.parseTranscript).mockClear();
  vi.mocked(insights.extractInsights).mockClear();
  vi.mocked(insights.talkTime).mockClear();
  wiring.length = 0;
});
afterEach(() => {
  render(null, host);
  host.remove();
  vi.unstubAllGlobals();
});

const show = (id: string) => act(() => render(<MeetingView meetingId={id} onBack={() => {}} />, host));
const detail = (id: string, title: string) => ({ meeting: { id, title, date: '2025-03-04T15:04:00' }, transcript: `**Ana:** Hello from ${title}.\n**Bo:** We will send the deck?`, note_path: '' });
const summary = (title: string, items: string[]) => ({ summary: { title, action_items: items.map((text) => ({ text })) }, diagrams: [] });
const q = (sel: string) => host.querySelector(sel);
const textOf = (sel: string) => (q(sel)?.textContent ?? '').trim();
const buttonNamed = (label: string) => [...host.querySelectorAll('button')].find((b) => (b.textContent ?? '').trim() === label)!;
const press = async (el: Element) => {
  await act(() => (el as HTMLElement).click());
  await settle();
};

/** Answers the two loads of meeting ID. */
async function load(id: string, title: string, items: string[] = []) {
  const open = (path: string) => net.of('GET', path).find((r) => !r.answered);
  for (let i = 0; i < 50 && !(open(`/api/mobile/meetings/${id}`) && open(`/api/mobile/meetings/${id}/summary`)); i++) await settle(1);
  const meeting = open(`/api/mobile/meetings/${id}`)!;
  const stored = open(`/api/mobile/meetings/${id}/summary`)!;
  meeting.answer(200, detail(id, title));
  stored.answer(200, summary(title, items));
  await settle();
  await act(async () => {});
}

// Each test drives a whole view through several requests; a loaded machine takes its time.
describe('MeetingView', { timeout: 30_000 }, () => {
  it('parses the transcript once, across tab switches and toasts', async () => {
    await show('m1');
    await load('m1', 'Sync', ['Send the deck']);
    expect(textOf('.mv-title')).toBe('Sync');
    for (const tab of ['Action items', 'Summary', 'Action items', 'Summary']) await press([...host.querySelectorAll('[role=tab]')].find((t) => t.textContent!.includes(tab))!);
    await press(buttonNamed('Export')); // a toast
    await press(buttonNamed('Outline'));
    expect(q('.mv-toast')).not.toBeNull();
    expect(vi.mocked(insights.parseTranscript)).toHaveBeenCalledTimes(1);
    expect(vi.mocked(insights.extractInsights)).toHaveBeenCalledTimes(1);
    expect(vi.mocked(insights.talkTime)).toHaveBeenCalledTimes(1);
  });

  it("drops summarise, commit, consolidate and ask answers of a meeting no longer shown", async () => {
    await show('a');
    await load('a', 'Meeting A', ['A task']);
    await press(buttonNamed('Regenerate'));
    await press([...host.querySelectorAll('[role=tab]')].find((t) => t.textContent!.includes('Action items'))!);
    expect(textOf('.mv-loading')).toBe('Extracting action items with your selected model…');
    await press([...host.querySelectorAll('[role=tab]')].find((t) => t.textContent!.includes('Summary'))!);
    await press(buttonNamed('Consolidate to memory'));
    await press(buttonNamed('Summarize decisions'));
    const summarise = net.of('POST', '/api/mobile/meetings/a/summarize')[0];
    const consolidate = net.of('POST', '/api/mobile/meetings/a/consolidate')[0];
    const ask = net.of('POST', '/api/mobile/meetings/ask')[0];
    expect(ask.body.meeting_id).toBe('a');

    await show('b');
    await load('b', 'Meeting B', ['B task']);
    expect(textOf('.mv-title')).toBe('Meeting B');
    // B's own actions are free: nothing of A's runs under B.
    expect(buttonNamed('Consolidate to memory').disabled).toBe(false);
    expect(buttonNamed('Summarize decisions').disabled).toBe(false);

    summarise.answer(200, { title: 'Summary of A', action_items: [{ text: 'A task' }] });
    consolidate.answer(200, { ok: true });
    ask.answer(200, { answer: 'All about **A**' });
    await settle();
    await act(async () => {});
    expect(textOf('.mv-title')).toBe('Meeting B');
    expect(textOf('.mv-sum-title')).toBe('Meeting B');
    expect(q('.mv-consolidated')).toBeNull();
    expect(q('.mv-ask-answer')).toBeNull();
    expect(q('.mv-toast')).toBeNull();

    // "Add all" sends B's items to B.
    await press([...host.querySelectorAll('[role=tab]')].find((t) => t.textContent!.includes('Action items'))!);
    await press(buttonNamed('Add all'));
    expect(net.of('POST', '/api/mobile/meetings/a/commit-actions')).toHaveLength(0);
    expect(net.of('POST', '/api/mobile/meetings/b/commit-actions').map((r) => r.body.items)).toEqual([['B task']]);
  });

  it('a meeting answer without its meeting record is a failed load', async () => {
    await show('m1');
    await net.until(2);
    net.of('GET', '/api/mobile/meetings/m1')[0].answer(200, { transcript: '**Ana:** Hi' });
    net.of('GET', '/api/mobile/meetings/m1/summary')[0].answer(200, { summary: 'nope', diagrams: 'none' });
    await settle();
    await act(async () => {});
    expect(textOf('.mv-empty h3')).toBe("Couldn't load this meeting");
  });

  it('shows a new toast at once, and the removal the first one scheduled clears it (2,200 ms after the first)', async () => {
    vi.useFakeTimers();
    try {
      await show('t');
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      const [meeting, stored] = net.requests;
      meeting.answer(200, { ...detail('t', 'Toasts'), transcript: '' });
      stored.answer(200, summary('Toasts', []));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      URL.createObjectURL = () => 'blob:t';
      URL.revokeObjectURL = () => {};
      vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
      await act(() => buttonNamed('Export').click());
      expect(textOf('.mv-toast')).toBe('Exported');
      await act(() => {
        vi.advanceTimersByTime(1000);
      });
      URL.createObjectURL = () => {
        throw new Error('no');
      };
      await act(() => buttonNamed('Export').click());
      expect(textOf('.mv-toast')).toBe("Couldn't export the meeting");
      await act(() => {
        vi.advanceTimersByTime(1199);
      });
      expect(textOf('.mv-toast')).toBe("Couldn't export the meeting");
      await act(() => {
        vi.advanceTimersByTime(1);
      });
      expect(q('.mv-toast')).toBeNull();
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });

  it("wires the Ask answer's links after each rendering, undoing the previous wiring first and at close", async () => {
    await show('m1');
    await load('m1', 'Sync');
    const answer = async (text: string) => {
      const ask = net.of('POST', '/api/mobile/meetings/ask').find((r) => !r.answered)!;
      ask.answer(200, { answer: text });
      await settle();
      await act(async () => {});
    };
    await press(buttonNamed('Summarize decisions'));
    await answer('First **answer**');
    expect(wiring).toEqual(['wire 1: First answer']);
    await press(buttonNamed('List action items'));
    expect(wiring).toEqual(['wire 1: First answer', 'undo 1']);
    await answer('Second');
    await press(buttonNamed('Outline'));
    expect(wiring).toEqual(['wire 1: First answer', 'undo 1', 'wire 2: Second', 'undo 2']);
  });
});
