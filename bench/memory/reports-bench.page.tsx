// Runs inside Chromium: the Reports surface writing a report streamed from the
// local service (frames timed with rAF, the main thread's time read by the
// bench from a trace between the runs' marks), the floor that reads the same stream and renders once at
// the end, and the buckets of many sessions beside a bare loop of Date.parse.
import { render } from 'preact';
import '../../web/styles/index.css';
import { benchHost } from '../bench-host';

const app = benchHost('position: relative; width: 1360px; height: 900px', { id: 'app' });

type Frames = { longestFrameMs: number; frames: number };

/** Times the gaps between animation frames until `stop` resolves. */
async function framed<T>(run: () => Promise<T>): Promise<{ value: T } & Frames> {
  let last = performance.now();
  let longest = 0;
  let frames = 0;
  let on = true;
  const tick = (t: number) => {
    longest = Math.max(longest, t - last);
    last = t;
    frames++;
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const value = await run();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  on = false;
  return { value, longestFrameMs: longest, frames };
}

async function setUp(base: string, token: string) {
  localStorage.setItem('lyrvan.api.base', base);
  localStorage.setItem('lyrvan.tok.access', token);
  localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
  localStorage.setItem('lyrvan.active.org', 'org_northwind');
  const [{ ReportsSurface }, state, api, endpoints, markdown, model] = await Promise.all([
    import('../../web/memory/reports-surface'),
    import('../../web/memory/reports-state'),
    import('../../web/foundation/api'),
    import('../../web/foundation/endpoints'),
    import('../../web/foundation/markdown'),
    import('../../web/memory/reports-model'),
  ]);
  render(<ReportsSurface />, app);
  const floorHost = benchHost('', { className: 'w3md' });

  const w = window as unknown as Record<string, unknown>;
  // Each run sits between performance marks, so the bench reads the main
  // thread's own time and longest task from a trace.
  w.benchSurface = async () => {
    performance.mark('report-start');
    const run = await framed(async () => {
      await state.generateReport();
      return { chars: state.reportText.value.length, error: state.reportError.value };
    });
    performance.mark('report-end');
    // The check renders the whole report once more: in a task of its own,
    // after the run's end mark, so the run's longest task is not the check's.
    await new Promise((r) => setTimeout(r, 0));
    const out = document.querySelector<HTMLElement>('.w3-rep__out .w3md');
    const oneRender = markdown.renderMarkdown(state.reportText.value);
    return { ...run, value: { ...run.value, matchesOneRender: !!out && out.innerHTML === oneRender } };
  };
  w.benchFloor = async () => {
    performance.mark('floor-start');
    const run = await framed(async () => {
      let text = '';
      for await (const ev of api.apiStream(endpoints.endpoints.chat, { prompt: 'bench' })) {
        const d = model.deltaOf(ev);
        if (d) text += d;
      }
      // Into the surface's own report box (the surface's run comes first), so
      // the floor's layout meets the same style rules.
      const box = document.querySelector<HTMLElement>('.w3-rep__out .w3md') ?? floorHost;
      box.innerHTML = markdown.renderMarkdown(text);
      return { chars: text.length };
    });
    performance.mark('floor-end');
    return run;
  };
  w.benchBuckets = (n: number, rounds: number) => {
    const now = new Date();
    const span = 400 * 86_400_000;
    const sessions = Array.from({ length: n }, (_, i) => ({ id: String(i), started_at: new Date(now.getTime() - ((i * 7919) % span)).toISOString() }));
    const out: Record<string, number[]> = { floor: [] };
    let sink = 0;
    for (let r = 0; r < rounds; r++) {
      let t = performance.now();
      for (const s of sessions) sink += Date.parse(s.started_at) & 1;
      out.floor.push(performance.now() - t);
      for (const win of model.WINDOWS) {
        t = performance.now();
        sink += model.bucketsOf(sessions, win, now).length;
        (out[win.id] ??= []).push(performance.now() - t);
      }
    }
    return { ...out, sink };
  };
}

(window as unknown as { benchSetUp: typeof setUp }).benchSetUp = setUp;
(window as unknown as { benchReady: boolean }).benchReady = true;
