// Live meeting capture inside the real program, as far as its web view goes:
// "Mic + system" captures the microphone alone, since no screen audio comes
// (the shell refuses display capture, and WebKit wants it called straight
// from the click, which the microphone request comes before), and WebKitGTK
// has no speech recognition, so capture ends at once with its message. Test
// machines have no sound card: the program runs with WebKit's mock capture
// devices, and the page's capture engine is built here and run in the page.
// Under WebDriver, WebKit answers media prompts itself, so the shell's own
// rule (the microphone, and only it) is proved by the native self-test.
import { join } from 'node:path';
import type { RollupOutput } from 'rollup';
import { build } from 'vite';
import { beforeAll, expect, it } from 'vitest';
import { REPO, useLane } from './lane';

const lane = useLane();
let engine = '';

beforeAll(async () => {
  const out = (await build({
    configFile: false,
    logLevel: 'warn',
    define: { __LYRVAN_BUILD__: JSON.stringify({ serviceDomain: 'lyrvan.io', webAppHost: 'app.lyrvan.io', apiBase: '', loopback: true }) },
    build: {
      write: false,
      minify: false,
      lib: { entry: join(REPO, 'web/meetings/capture-engine.ts'), formats: ['iife'], name: 'LyrvanCapture' },
    },
  })) as RollupOutput[];
  engine = out[0].output[0].code;
}, 60_000);

it('"dual" captures the microphone alone, and capture ends without speech recognition', async () => {
  const app = await lane.start({ mockCaptureDevices: true });
  await app.connectWithToken();
  // The script runs as the driver's, which the page's content-security policy does not govern.
  await app.session.execute(`${engine}\nwindow.__lyrvanCapture = LyrvanCapture; return true;`);
  await app.evaluate(() => {
    const w = window as any; // eslint-disable-line @typescript-eslint/no-explicit-any
    const md = navigator.mediaDevices;
    const real = md.getDisplayMedia.bind(md);
    const m: any = { screen: [], posted: [], states: [], errors: [] }; // eslint-disable-line @typescript-eslint/no-explicit-any
    w.__m = m;
    md.getDisplayMedia = (c?: DisplayMediaStreamOptions) =>
      real(c).then(
        (s) => {
          m.screen.push(s.getTracks().map((t) => t.kind).join());
          return s;
        },
        (e: Error) => {
          m.screen.push(e.name);
          throw e;
        },
      );
    const button = document.createElement('button');
    button.id = 'start-dual';
    button.textContent = 'Start';
    button.style.cssText = 'position:fixed;left:20px;top:80px;z-index:99999;padding:12px';
    button.onclick = () => {
      m.cap = new w.__lyrvanCapture.AudioCapture({ appendTranscript: async (_id: string, segments: unknown[]) => m.posted.push(segments) });
      m.acquired = m.cap.acquire('dual').then((r: unknown) => r, (e: Error) => ({ error: `${e.name}: ${e.message}` }));
    };
    document.body.append(button);
  });
  await app.click('#start-dual');
  const acquired = await app.evaluate(async () => {
    const m = (window as any).__m; // eslint-disable-line @typescript-eslint/no-explicit-any
    const result = await m.acquired;
    return {
      result,
      screen: m.screen,
      mic: m.cap.micStream ? m.cap.micStream.getTracks().map((t: MediaStreamTrack) => `${t.kind}:${t.readyState}`) : [],
      recognition: 'SpeechRecognition' in window || 'webkitSpeechRecognition' in window,
    };
  });
  expect(acquired).toMatchObject({ result: { mic: true, system: false }, mic: ['audio:live'], recognition: false });
  // Both screen requests (audio alone, then audio with video) fail: refused, or outside the click.
  expect(acquired.screen).toHaveLength(2);
  for (const failure of acquired.screen) expect(['NotAllowedError', 'InvalidStateError']).toContain(failure);

  // WebKitGTK starts an audio context suspended; the engine resumes it, so the mock microphone's tone shows.
  await app.waitFor('a level above 0', () => (window as any).__m.cap.level() > 0, []); // eslint-disable-line @typescript-eslint/no-explicit-any

  const started = await app.evaluate(async () => {
    const m = (window as any).__m; // eslint-disable-line @typescript-eslint/no-explicit-any
    await m.cap.startSTT('mtg_pricing', { onState: (s: string) => m.states.push(s), onError: (e: string) => m.errors.push(e) });
    const mic: MediaStreamTrack[] = m.cap.micStream.getTracks();
    m.ctx = m.cap.ctx;
    const state = m.cap.cap.state;
    const states = m.states.slice();
    m.cap.teardown();
    m.cap.teardown();
    return { state, states, errors: m.errors, posted: m.posted.length, mic: mic.map((t) => t.readyState), level: m.cap.level() };
  });
  expect(started).toEqual({
    state: 'error',
    states: ['error'],
    errors: ['Speech recognition is unavailable in this browser.'],
    posted: 0,
    mic: ['ended'],
    level: 0,
  });
  await app.waitFor('the audio context to close', () => (window as any).__m.ctx.state === 'closed', []); // eslint-disable-line @typescript-eslint/no-explicit-any
});
