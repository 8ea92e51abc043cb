// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopCaptureError, type CaptureCallbacks } from './capture-engine';
import { CREATE_FAILED_TEXT, ENHANCE_FAILED_TEXT, MIC_BLOCKED_TEXT, UNSAVED_TEXT } from './capture-model';
import { CaptureView, type Capture } from './capture-view';
import type { CaptureStart } from './library';
import { uploadSegment } from './transcript-uploads';
import { ApiError } from '../foundation/api';

// Every request of the view is logged and waits for the test's answer.
interface Call {
  name: string;
  args: unknown[];
  resolve: (v?: unknown) => void;
  reject: (e?: unknown) => void;
}
const { calls, held } = vi.hoisted(() => {
  const calls: Call[] = [];
  const held = (name: string) =>
    (...args: unknown[]) =>
      new Promise((resolve, reject) => {
        calls.push({ name, args, resolve, reject });
      });
  return { calls, held };
});
vi.mock('./client', async (original) => {
  const actual = await original<typeof import('./client')>();
  return {
    ...actual,
    createMeeting: held('create'),
    saveMeetingNotes: held('notes'),
    stopMeeting: held('stop'),
    enhanceMeeting: held('enhance'),
    summarizeMeeting: held('summarize'),
    askMeetings: held('ask'),
  };
});

/** A capture whose acquire the test decides; it logs what the view asks of it. */
class FakeCapture implements Capture {
  log: string[] = [];
  elapsedMs = 0;
  cb: CaptureCallbacks = {};
  acquireResult: () => Promise<{ mic: true; system: boolean }> = async () => ({ mic: true, system: true });
  /** What startSTT reports at once, as the engine does. */
  onStart: (cb: CaptureCallbacks) => void = (cb) => cb.onState?.('listening');
  acquire(mode: string) {
    this.log.push(`acquire ${mode}`);
    return this.acquireResult();
  }
  async startSTT(_id: string, cb: CaptureCallbacks) {
    this.cb = cb;
    this.log.push('startSTT');
    this.onStart(cb);
  }
  level() {
    return 0.5;
  }
  setSpeaker(s: string) {
    this.log.push(`speaker ${s}`);
  }
  pause() {
    this.log.push('pause');
  }
  resume() {
    this.log.push('resume');
  }
  teardown() {
    this.log.push('teardown');
  }
}

let host: HTMLElement;
let captures: FakeCapture[];
let prepare: (c: FakeCapture) => void;
let done: string[];
let cancelled: number;

beforeEach(() => {
  calls.length = 0;
  captures = [];
  prepare = () => {};
  done = [];
  cancelled = 0;
  host = document.createElement('div');
  document.body.append(host);
});
afterEach(() => {
  render(null, host);
  host.remove();
  vi.useRealTimers();
});

const flush = async () => {
  for (let i = 0; i < 10; i++) await act(() => Promise.resolve());
};
const START: CaptureStart = { title: 'Sync', source: 'dual', template: 'sales', project_id: 'prj_atlas' };
async function mount(start: CaptureStart = START) {
  await act(() =>
    render(
      <CaptureView
        start={start}
        onDone={(id) => done.push(id)}
        onCancel={() => cancelled++}
        makeCapture={() => {
          const c = new FakeCapture();
          prepare(c);
          captures.push(c);
          return c;
        }}
      />,
      host,
    ),
  );
  await flush();
}
const last = (name: string) => [...calls].reverse().find((c) => c.name === name && c)!;
const names = () => calls.map((c) => c.name);
async function answer(name: string, value: unknown = {}) {
  await act(() => last(name).resolve(value));
  await flush();
}
async function refuse(name: string, err: unknown = new ApiError(500, 'no')) {
  await act(() => last(name).reject(err));
  await flush();
}
const text = (sel: string) => (host.querySelector(sel)?.textContent ?? '').trim();
const button = (label: string) => [...host.querySelectorAll('button')].find((b) => (b.textContent ?? '').trim() === label)!;
const press = async (label: string) => {
  await act(() => button(label).click());
  await flush();
};
async function typeNotes(value: string) {
  const area = host.querySelector<HTMLTextAreaElement>('.mc-notesin')!;
  await act(() => {
    area.value = value;
    area.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
async function goLive(id = 'mtg_1') {
  await mount();
  await answer('create', { id });
  expect(host.querySelector('.mc-live')).not.toBeNull();
  return captures[0];
}

describe('start', () => {
  it('creates the meeting with the start, then acquires and goes live', async () => {
    await mount();
    expect(text('.mc-perm-card h2')).toBe('Setting up capture…');
    expect(last('create').args[0]).toEqual({ title: 'Sync', template: 'sales', project_id: 'prj_atlas', source: 'desktop-dual' });
    expect(captures).toHaveLength(0);
    await answer('create', { id: 'mtg_1' });
    expect(captures[0].log).toEqual(['acquire dual', 'startSTT']);
    expect(text('.mc-status-label')).toBe('Listening…');
    expect([...host.querySelectorAll('.mc-src')].map((e) => e.textContent)).toEqual(['Me', 'Them (system)']);
  });

  it('keeps "Capture interrupted" when the engine reports an error during its start', async () => {
    prepare = (c) =>
      (c.onStart = (cb) => {
        cb.onError?.('Speech recognition is unavailable in this browser.');
        cb.onState?.('error');
      });
    await goLive();
    expect(text('.mc-status-label')).toBe('Capture interrupted');
    expect(host.querySelector('.mc-status-dot--warn')).not.toBeNull();
    expect(text('.mc-status-err')).toBe('Speech recognition is unavailable in this browser.');
  });

  it.each([
    ['a 500', () => refuse('create')],
    ['an answer without an id', () => answer('create', { ok: true, id: '  ' })],
  ])('a create answered with %s shows the card and makes no capture', async (_name, reply) => {
    await mount();
    await reply();
    expect(text('.mc-perm-msg')).toBe(CREATE_FAILED_TEXT);
    expect(captures).toHaveLength(0);
  });

  it('a blocked microphone shows its card; every failed start releases its capture, and "Continue mic-only" starts a new meeting', async () => {
    prepare = (c) => (c.acquireResult = () => Promise.reject(new DesktopCaptureError('mic-denied')));
    await goLiveFails();
    expect(text('.mc-perm-msg')).toBe(MIC_BLOCKED_TEXT);
    expect(button('Continue mic-only')).toBeUndefined();

    prepare = (c) => (c.acquireResult = () => Promise.reject(new Error('screen refused')));
    await press('Try again');
    await answer('create', { id: 'mtg_2' });
    expect(text('.mc-perm-msg')).toBe('screen refused');

    prepare = () => {};
    await press('Continue mic-only');
    expect(last('create').args[0]).toMatchObject({ source: 'desktop-inperson' });
    await answer('create', { id: 'mtg_3' });
    expect(captures.map((c) => c.log)).toEqual([
      ['acquire dual', 'teardown'],
      ['acquire dual', 'teardown'],
      ['acquire mic', 'startSTT'],
    ]);
    expect(names().filter((n) => n === 'create')).toHaveLength(3);
  });

  async function goLiveFails() {
    await mount();
    await answer('create', { id: 'mtg_1' });
  }

  it('a view left while the meeting is being created never acquires', async () => {
    await mount();
    await act(() => render(null, host));
    await answer('create', { id: 'mtg_1' });
    expect(captures).toHaveLength(0);
  });

  it('a view left while the microphone is asked for releases what it gets', async () => {
    let grant!: (v: { mic: true; system: boolean }) => void;
    prepare = (c) => (c.acquireResult = () => new Promise((r) => (grant = r)));
    await mount();
    await answer('create', { id: 'mtg_1' });
    await act(() => render(null, host));
    await act(() => grant({ mic: true, system: false }));
    await flush();
    expect(captures[0].log).toEqual(['acquire dual', 'teardown', 'teardown']);
  });
});

describe('stop and enhance', () => {
  it('reports whole minutes, half up; an enhance failure keeps the clock, and a second stop sends the same minutes', async () => {
    const cap = await goLive();
    cap.elapsedMs = 89_000;
    await press('Stop & enhance');
    expect(text('.mc-clock')).toBe('1:29');
    await answer('stop');
    expect(last('stop').args).toEqual(['mtg_1', 1]);
    expect(cap.log.slice(-2)).toEqual(['pause', 'teardown']);
    await refuse('enhance');
    expect(text('.mc-status-err')).toBe(ENHANCE_FAILED_TEXT);
    expect(text('.mc-clock')).toBe('1:29');
    await press('Stop & enhance');
    await answer('stop');
    expect(last('stop').args).toEqual(['mtg_1', 1]);
    await answer('enhance');
    expect(last('enhance').args).toEqual(['mtg_1', 'sales', '']);
    expect(done).toEqual([]);
    await answer('summarize');
    expect(last('summarize').args).toEqual(['mtg_1', { llm_id: '', template: 'sales', use_notes: true }]);
    expect(done).toEqual(['mtg_1']);
  });

  it('sends cleared notes before the stop, and nothing for notes never typed', async () => {
    await goLive();
    await typeNotes('draft');
    await typeNotes('');
    await press('Stop & enhance');
    expect(names()).toEqual(['create', 'notes']);
    expect(last('notes').args).toEqual(['mtg_1', '']);
    await answer('notes');
    expect(names()).toEqual(['create', 'notes', 'stop']);

    render(null, host);
    calls.length = 0;
    await goLive('mtg_2');
    await press('Stop & enhance');
    expect(names()).toEqual(['create', 'stop']);
  });

  it('sends no stop while notes or transcript are unsaved, keeps the capture paused, and stops once they are saved', async () => {
    const cap = await goLive();
    await typeNotes('decisions');
    // A segment whose upload fails for now.
    let sendOk = false;
    const sent: string[] = [];
    await uploadSegment('mtg_1', { speaker: 'Me', text: 'hello', ts: 1 }, async (_id, segs) => {
      if (!sendOk) throw new ApiError(503, 'down');
      sent.push(segs[0].text);
    });
    await press('Stop & enhance');
    await refuse('notes');
    expect(names()).toEqual(['create', 'notes']);
    expect(text('.mc-status-err')).toBe(UNSAVED_TEXT);
    expect(text('.mc-status-label')).toBe('Paused');
    expect(cap.log).not.toContain('teardown');
    expect(button('Resume')).toBeDefined();

    sendOk = true;
    await press('Stop & enhance');
    await answer('notes');
    expect(sent).toEqual(['hello']);
    expect(names()).toEqual(['create', 'notes', 'notes', 'stop']);
  });

  it('autosaves notes 1,200 ms after the last key, and a failed save is sent again by the flush', async () => {
    vi.useFakeTimers();
    await goLive();
    await typeNotes('a');
    await act(() => void vi.advanceTimersByTime(1_000));
    await typeNotes('ab');
    await act(() => void vi.advanceTimersByTime(1_199));
    expect(names()).toEqual(['create']);
    await act(() => void vi.advanceTimersByTime(1));
    expect(last('notes').args).toEqual(['mtg_1', 'ab']);
    await refuse('notes');
    vi.useRealTimers();
    await act(() => host.querySelector<HTMLButtonElement>('.mc-leave')!.click());
    expect(names()).toEqual(['create', 'notes', 'notes']);
    expect(cancelled).toBe(1);
    expect(names()).not.toContain('stop');
  });
});

describe('live view', () => {
  it('draws segments with their speaker and the running text on its own line', async () => {
    const cap = await goLive();
    await act(() => cap.cb.onPartial?.('hel'));
    expect(text('.mc-interim')).toBe('hel');
    await act(() => cap.cb.onFinal?.({ speaker: 'Me', text: 'hello', ts: 10 }));
    await press('Them');
    expect(cap.log).toContain('speaker Them');
    await act(() => cap.cb.onFinal?.({ speaker: 'Them', text: 'hi there', ts: 20 }));
    await act(() => cap.cb.onFinal?.({ speaker: 'Them', text: '   ', ts: 30 }));
    expect([...host.querySelectorAll('.mc-seg')].map((e) => `${e.className}|${e.textContent}`)).toEqual(['mc-seg mc-seg--me|Mehello', 'mc-seg mc-seg--them|Themhi there']);
    expect(host.querySelector('.mc-interim')).toBeNull();
  });

  it('catches up on the meeting so far', async () => {
    await goLive();
    await press('Catch me up');
    expect(last('ask').args[0]).toMatchObject({ meeting_id: 'mtg_1', prompt: expect.stringMatching(/^Give me a concise catch-up/) });
    expect(button('Catching up…').disabled).toBe(true);
    await answer('ask', { answer: '  ' });
    expect(text('.mc-catchup-text')).toBe('Not much has been said yet — keep going.');
  });
});
