// Live capture in Chromium with its fake capture devices: the microphone plays
// a WAV that espeak-ng speaks, the screen is a test pattern with audio, and
// permission prompts say yes. The engine and the transcript uploads run as
// the page's own modules (probe.ts), with the recogniser faked, against the
// local service; the page's clock is the test's.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { fakeMediaArgs, waitFor, withProbe } from './harness';
import { installRecognitionFake, speech } from './speech-fakes';
import { useSpokenWav } from './spoken-wav';
import { openWorkspace, useRig } from './workspace-root-helpers';

const wav = useSpokenWav();

const rig = useRig(() => ({ browserArgs: fakeMediaArgs(wav.path) }));
let page: Page;

beforeAll(async () => {
  await installRecognitionFake(rig.browser.context);
  page = await openWorkspace(rig, { route: '/home' });
});

const MEETING = 'mtg_pricing';
const TRANSCRIPT = `/api/mobile/meetings/${MEETING}/transcript`;
const storedLines = () => (rig.svc.data.meetings.org_northwind as Array<{ id: string; transcript: Array<{ text: string }> }>).find((m) => m.id === MEETING)!.transcript.map((l) => l.text);
const posts = () => rig.svc.log.filter('POST', TRANSCRIPT);

/** Runs in the page with the probe: state kept between calls lives on `window.__m`. */
const inPage = <T, A = null>(fn: (probe: any, arg: A) => T | Promise<T>, arg?: A) => withProbe(page, fn, arg); // eslint-disable-line @typescript-eslint/no-explicit-any

describe('audio capture', () => {
  it('measures the spoken microphone while it plays, and nothing once torn down', async () => {
    expect(await inPage(async (p) => {
      const w = window as any; // eslint-disable-line @typescript-eslint/no-explicit-any
      w.__m = { cap: new p.captureEngine.AudioCapture() };
      return w.__m.cap.acquire('mic');
    })).toEqual({ mic: true, system: false });
    await waitFor(() => inPage(() => (window as any).__m.cap.level() > 0), 10_000, 'a level above 0'); // eslint-disable-line @typescript-eslint/no-explicit-any
    expect(await inPage(() => {
      const cap = (window as any).__m.cap; // eslint-disable-line @typescript-eslint/no-explicit-any
      const fft = cap.analyser.fftSize;
      cap.teardown();
      return [fft, cap.level(), cap.micStream, cap.ctx];
    })).toEqual([256, 0, null, null]);
  });

  it('"dual" from a click: audio-only screen capture is refused, the retry with video gives audio; video stops, every track stops at teardown', async () => {
    await inPage((p) => {
      const w = window as any; // eslint-disable-line @typescript-eslint/no-explicit-any
      const md = navigator.mediaDevices;
      const real = md.getDisplayMedia.bind(md);
      const m: any = { calls: [], stopped: new Set<MediaStreamTrack>() }; // eslint-disable-line @typescript-eslint/no-explicit-any
      w.__m = m;
      md.getDisplayMedia = async (c?: DisplayMediaStreamOptions) => {
        const call: any = { asked: { audio: !!c?.audio, video: !!c?.video } }; // eslint-disable-line @typescript-eslint/no-explicit-any
        m.calls.push(call);
        try {
          const s = await real(c);
          call.got = s.getTracks().map((t) => t.kind).sort();
          m.video = s.getVideoTracks();
          return s;
        } catch (e) {
          call.error = (e as Error).name;
          throw e;
        }
      };
      const stop = MediaStreamTrack.prototype.stop;
      m.restore = () => {
        delete (md as any).getDisplayMedia; // eslint-disable-line @typescript-eslint/no-explicit-any
        MediaStreamTrack.prototype.stop = stop;
      };
      MediaStreamTrack.prototype.stop = function (this: MediaStreamTrack) {
        m.stopped.add(this);
        return stop.call(this);
      };
      const button = document.createElement('button');
      button.id = 'start-dual';
      button.textContent = 'Start';
      button.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999';
      button.onclick = () => {
        m.cap = new p.captureEngine.AudioCapture();
        m.acquired = m.cap.acquire('dual').then((r: unknown) => r, (e: Error) => ({ error: e.message }));
      };
      document.body.append(button);
    });
    await page.click('#start-dual');
    const acquired = await inPage(async () => {
      const m = (window as any).__m; // eslint-disable-line @typescript-eslint/no-explicit-any
      const result = await m.acquired;
      return {
        result,
        calls: m.calls,
        hasSystemAudio: m.cap.hasSystemAudio,
        system: m.cap.sysStream.getTracks().map((t: MediaStreamTrack) => t.kind),
        video: m.video.map((t: MediaStreamTrack) => t.readyState),
      };
    });
    expect(acquired).toEqual({
      result: { mic: true, system: true },
      calls: [{ asked: { audio: true, video: false }, error: expect.any(String) }, { asked: { audio: true, video: true }, got: ['audio', 'video'] }],
      hasSystemAudio: true,
      system: ['audio'],
      video: ['ended'],
    });

    // Capture runs: a final result is posted to the meeting.
    const voice = speech(page);
    await inPage((p, id: string) => {
      const m = (window as any).__m; // eslint-disable-line @typescript-eslint/no-explicit-any
      m.finals = [];
      return m.cap.startSTT(id, { onFinal: (s: unknown) => m.finals.push(s) }, 'Them');
    }, MEETING);
    await voice.hear([['the deck goes out Friday', true]]);
    await voice.end();
    await waitFor(() => posts().length === 1, 10_000, 'the transcript post');
    expect(JSON.parse(posts()[0].body)).toEqual({ segments: [{ speaker: 'Them', text: 'the deck goes out Friday', ts: expect.any(Number) }] });
    expect(storedLines()).toEqual(['the deck goes out Friday']);

    const released = await inPage(async (p) => {
      const m = (window as any).__m; // eslint-disable-line @typescript-eslint/no-explicit-any
      const cap = m.cap;
      const tracks: MediaStreamTrack[] = [cap.micStream, cap.sysStream, cap.mixed].flatMap((s: MediaStream) => s.getTracks());
      m.ctx = cap.ctx;
      cap.teardown();
      cap.teardown();
      new p.captureEngine.AudioCapture().teardown();
      m.restore();
      return { tracks: tracks.length, stopped: tracks.filter((t) => m.stopped.has(t) && t.readyState === 'ended').length, state: cap.cap, ctx: cap.ctx, system: cap.hasSystemAudio };
    });
    expect(released).toMatchObject({ stopped: released.tracks, state: null, ctx: null, system: false });
    expect(released.tracks).toBeGreaterThanOrEqual(3);
    await waitFor(() => inPage(() => (window as any).__m.ctx.state === 'closed'), 10_000, 'the audio context to close'); // eslint-disable-line @typescript-eslint/no-explicit-any
  });

  it('counts a shared screen without audio as none and stops its tracks; a refused microphone is "mic-denied"', async () => {
    const outcome = await inPage(async (p) => {
      const canvas = document.createElement('canvas');
      const shared = canvas.captureStream();
      const sharedTracks = shared.getTracks();
      const md = { getUserMedia: (c: MediaStreamConstraints) => navigator.mediaDevices.getUserMedia(c), getDisplayMedia: async () => shared };
      const cap = new p.captureEngine.AudioCapture({ mediaDevices: md });
      const result = await cap.acquire('dual');
      const picture = sharedTracks.map((t) => t.readyState);
      cap.teardown();
      const refused = new p.captureEngine.AudioCapture({ mediaDevices: { getUserMedia: () => Promise.reject(new DOMException('no', 'NotAllowedError')) } });
      const error = await refused.acquire('dual').then(() => null, (e: { name: string; fault: string; message: string }) => ({ name: e.name, fault: e.fault, message: e.message }));
      refused.teardown();
      return { result, picture, system: cap.hasSystemAudio, error };
    });
    expect(outcome).toEqual({
      result: { mic: true, system: false },
      picture: ['ended'],
      system: false,
      error: { name: 'DesktopCaptureError', fault: 'mic-denied', message: 'Microphone access was blocked. Enable the microphone to capture the meeting.' },
    });
  });
});

describe('transcript uploads', () => {
  const upload = (text: string) =>
    inPage((p, [id, t]: [string, string]) => {
      void p.transcriptUploads.uploadSegment(id, { speaker: 'Me', text: t, ts: 1000 });
    }, [MEETING, text] as [string, string]);
  const pending = () => inPage((p, id: string) => p.transcriptUploads.pendingSegments(id).value.length as number, MEETING);
  const flush = () => inPage((p, id: string) => p.transcriptUploads.flushSegments(id) as Promise<boolean>, MEETING);
  const idsOf = (text: string) => posts().filter((e) => e.body.includes(text)).map((e) => e.headers['x-lyrvan-mutation-id']);

  it('keeps a segment through two 503 answers and lands it once, every time under its first id', async () => {
    rig.svc.switches.respond({ method: 'POST', path: TRANSCRIPT, status: 503, body: 'busy', times: 2 });
    await upload('through the storm');
    await waitFor(async () => (await pending()) === 1, 10_000, 'the segment to wait');
    await page.clock.runFor(2_000);
    await waitFor(() => idsOf('through the storm').length === 2, 10_000, 'the first retry');
    await waitFor(async () => rig.svc.log.filter('POST', TRANSCRIPT).at(-1)?.status === 503, 10_000, 'its answer');
    await page.clock.runFor(4_000);
    await waitFor(async () => (await pending()) === 0, 10_000, 'nothing to wait');
    const ids = idsOf('through the storm');
    expect(ids).toHaveLength(3);
    expect(new Set(ids).size).toBe(1);
    expect(storedLines().filter((t) => t === 'through the storm')).toHaveLength(1);
  });

  it('keeps a segment made offline and lands it once the browser is back online', async () => {
    await rig.browser.context.setOffline(true);
    await upload('said offline');
    await waitFor(async () => (await pending()) === 1, 10_000, 'the offline segment to wait');
    await page.clock.runFor(60_000);
    expect(await pending()).toBe(1);
    await rig.browser.context.setOffline(false);
    await waitFor(async () => (await pending()) === 0, 10_000, 'the segment to land');
    expect(idsOf('said offline')).toHaveLength(1);
    expect(storedLines().filter((t) => t === 'said offline')).toHaveLength(1);
  });

  it('does not retry a 400, and flushes false while the service is down and true after', async () => {
    rig.svc.switches.respond({ method: 'POST', path: TRANSCRIPT, status: 400, body: { error: 'bad_request' }, times: 1 });
    await upload('refused for good');
    await waitFor(() => idsOf('refused for good').length === 1, 10_000, 'the refused post');
    await page.clock.runFor(60_000);
    expect(idsOf('refused for good')).toHaveLength(1);
    expect(await pending()).toBe(0);

    rig.svc.switches.respond({ method: 'POST', path: TRANSCRIPT, status: 502, body: 'down' });
    await upload('waits for the flush');
    expect(await flush()).toBe(false);
    rig.svc.switches.reset();
    expect(await flush()).toBe(true);
    expect(new Set(idsOf('waits for the flush')).size).toBe(1);
    expect(storedLines().filter((t) => t === 'waits for the flush')).toHaveLength(1);
  });
});
