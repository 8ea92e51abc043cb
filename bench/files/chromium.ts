// Shared by the Files and Search benches: opens bench.html in Chromium (at the
// size of the main window's centre) and runs one of its benches.
import { fileURLToPath } from 'node:url';
import { startBenchRig } from '../chromium-rig';

export { repo } from '../chromium-rig';

const here = fileURLToPath(new URL('.', import.meta.url));

export async function inChromium<T>(bench: string, args: unknown[]): Promise<T[]> {
  const rig = await startBenchRig(here);
  try {
    const out: T[] = [];
    for (const arg of args) {
      const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
      await page.goto(`${rig.origin}/bench.html`);
      await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
      out.push((await page.evaluate(
        ([name, a]) => ((window as unknown as { benches: Record<string, (x: unknown) => unknown> }).benches[name as string])(a),
        [bench, arg] as const,
      )) as T);
      await page.close();
    }
    return out;
  } finally {
    await rig.close();
  }
}

/**
 * Runs one bench with a trace and answers, besides its result, the renderer
 * main thread's busy time (thread time of its top-level tasks) between each
 * start and end of the performance marks the bench sets, by mark name
 * ("press" for the pairs "press-start" and "press-end").
 */
export async function tracedInChromium<T>(bench: string, arg: unknown, names: string[]): Promise<{ result: T; busy: Record<string, number[]> }> {
  const rig = await startBenchRig(here);
  try {
    const page = await rig.newPage({ viewport: { width: 1360, height: 900 } });
    await page.goto(`${rig.origin}/bench.html`);
    await page.waitForFunction(() => (window as unknown as { benchReady?: boolean }).benchReady === true, null, { timeout: 60_000 });
    const cdp = await page.context().newCDPSession(page);
    type TraceEvent = { name: string; ph: string; ts: number; dur?: number; tdur?: number; pid: number; tid: number; cat: string; args?: { name?: string } };
    const events: TraceEvent[] = [];
    cdp.on('Tracing.dataCollected', (d) => void events.push(...(d.value as unknown as TraceEvent[])));
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.start', { categories: 'toplevel,blink.user_timing,__metadata', transferMode: 'ReportEvents' });
    const result = (await page.evaluate(
      ([name, a]) => ((window as unknown as { benches: Record<string, (x: unknown) => unknown> }).benches[name as string])(a),
      [bench, arg] as const,
    )) as T;
    await cdp.send('Tracing.end');
    await complete;
    const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
    // The outermost task events only: nested ones would count their time twice.
    const all = events
      .filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.cat.includes('toplevel'))
      .sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
    const tasks: TraceEvent[] = [];
    let until = -Infinity;
    for (const e of all) {
      if (e.ts < until) continue;
      tasks.push(e);
      until = e.ts + (e.dur ?? 0);
    }
    const busy: Record<string, number[]> = {};
    for (const name of names) {
      const [startMark, endMark] = [`${name}-start`, `${name}-end`];
      const marks = events.filter((e) => e.cat.includes('blink.user_timing') && (e.name === startMark || e.name === endMark)).sort((a, b) => a.ts - b.ts);
      busy[name] = [];
      for (let i = 0; i + 1 < marks.length; i++) {
        if (marks[i].name !== startMark || marks[i + 1].name !== endMark) continue;
        const [from, to] = [marks[i].ts, marks[i + 1].ts];
        let us = 0;
        for (const t of tasks) {
          const end = t.ts + (t.dur ?? 0);
          if (end <= from || t.ts >= to) continue;
          // A task cut by a mark counts in proportion, at its own thread-time rate.
          const share = (Math.min(end, to) - Math.max(t.ts, from)) / Math.max(1, t.dur ?? 1);
          us += (t.tdur ?? t.dur ?? 0) * share;
        }
        busy[name].push(us / 1000);
      }
    }
    return { result, busy };
  } finally {
    await rig.close();
  }
}

export const ms = (x: number) => `${x.toFixed(2)} ms`;
