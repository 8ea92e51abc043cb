// Closing the program: the time from the window manager's close of the main
// window (WM_DELETE_WINDOW) to the end of the process.
//   - Nothing pending: the signed-in workspace on Home, this build next to
//     BASELINE_BUILD (the build folder of an earlier revision), alternating,
//     in the same run. Target: <= 1.1 x the baseline + 50 ms.
//   - One note write pending: a note typed into just before the close, its
//     PUT answered by the local service after 250 ms; the close next to the
//     write's own time (arrival to answer at the service). Target: <= the
//     write's time + 100 ms.
// Median of 7 runs each, from fresh folders and an empty credential store.
// Run inside scripts/with-desktop-session.sh after `make build` (and a build
// of the baseline with its lyrvan-desktop and x11-close-window targets).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { APP_ID, Program, REPO } from '../../tests/e2e-webkit/program';

const RUNS = 7;
const FILE = '/api/mobile/vault/file';
const WRITE_DELAY_MS = 250;
const exe = join(resolve(REPO, process.env.BUILD || 'build'), 'lyrvan-desktop');
const baseline = process.env.BASELINE_BUILD ? join(resolve(process.env.BASELINE_BUILD), 'lyrvan-desktop') : null;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** One signed-in start on fresh folders and a fresh service; FN gets it and answers the measured figures. */
async function run<T>(program: string, i: number, fn: (app: Program) => Promise<T>): Promise<T> {
  const service = await startFakeService({ quiet: true });
  try {
    execFileSync('secret-tool', ['clear', 'service', APP_ID], { stdio: 'ignore' });
  } catch {
    // Nothing stored.
  }
  const root = mkdtempSync(join(process.env.LYRVAN_SESSION_ROOT ?? tmpdir(), `bench-close-${i}-`));
  const app = await Program.start(program, `bench-close-${i}`, root, service, { own: true });
  try {
    await app.connectWithToken();
    await app.find('.hm-headline');
    return await fn(app);
  } finally {
    await app.end();
    await service.close();
    rmSync(root, { recursive: true, force: true });
  }
}

/** Close to the end of the process, in ms; the exit status must be 0. */
async function closeToEnd(app: Program): Promise<number> {
  const t0 = performance.now();
  app.closeAsWindowManager();
  const code = await app.exited;
  const ms = performance.now() - t0;
  if (code !== 0) throw new Error(`the program ended with ${String(code)}`);
  return ms;
}

// Nothing pending: Home shown and left alone for a moment, so its loads are done.
const idle = (app: Program) => sleep(1500).then(() => closeToEnd(app));

const ours: number[] = [];
const theirs: number[] = [];
for (let i = 0; i < RUNS; i++) {
  if (baseline) theirs.push(await run(baseline, i, idle));
  ours.push(await run(exe, i, idle));
}

const pending: Array<{ close: number; write: number; early: boolean }> = [];
for (let i = 0; i < RUNS; i++) {
  pending.push(
    await run(exe, 100 + i, async (app) => {
      const { service } = app;
      service.log.clear();
      service.switches.respond({ method: 'PUT', path: FILE, delayMs: WRITE_DELAY_MS });
      await app.route('/notes?path=notes%2Fwelcome.md');
      await app.click(await app.find('.np-body .bn-h1'));
      await app.press('End');
      await app.type('.np-body .bn-h1', ' QUICK7');
      // The close comes once the page has the text, and before its quiet period ends.
      await app.waitFor('the typed text', () => !!document.querySelector('.np-body')?.textContent?.includes('QUICK7'), []);
      const started = Date.now();
      const close = await closeToEnd(app);
      const put = service.log.last('PUT', FILE);
      const puts = service.log.count('PUT', FILE);
      if (!put?.answeredAt || !put.body.includes('QUICK7')) {
        throw new Error(`the pending write did not reach the service (${puts} PUTs${put ? `, the last ${put.status}, answered ${put.answeredAt}` : ''})`);
      }
      // On a busy machine the autosave may have sent it before the close: then it was in flight already.
      return { close, write: put.answeredAt - put.at, early: puts > 1 || put.at < started };
    }),
  );
}

const lines: string[] = [];
const a = median(ours);
if (baseline) {
  const b = median(theirs);
  lines.push(`window manager's close to the end of the process, nothing pending, median of ${RUNS}: this build ${a.toFixed(0)} ms, ` +
    `baseline ${b.toFixed(0)} ms; target <= ${(1.1 * b + 50).toFixed(0)} ms (1.1 x baseline + 50 ms)`);
} else {
  lines.push(`window manager's close to the end of the process, nothing pending, median of ${RUNS}: ${a.toFixed(0)} ms (no BASELINE_BUILD to compare)`);
}
const close = median(pending.map((p) => p.close));
const write = median(pending.map((p) => p.write));
const over = median(pending.map((p) => p.close - p.write));
lines.push(`the same with one note write pending (answered after ${WRITE_DELAY_MS} ms), median of ${RUNS}: close to end ${close.toFixed(0)} ms, ` +
  `the write ${write.toFixed(0)} ms, close minus write ${over.toFixed(0)} ms (target <= 100 ms); ` +
  `over the close with nothing pending, beyond the write: ${(close - a - write).toFixed(0)} ms`);
lines.push(`runs (ms): nothing pending ${ours.map((x) => x.toFixed(0)).join(', ')}${baseline ? `; baseline ${theirs.map((x) => x.toFixed(0)).join(', ')}` : ''}; ` +
  `pending (close/write) ${pending.map((p) => `${p.close.toFixed(0)}/${p.write}${p.early ? ' (the autosave sent it before the close)' : ''}`).join(', ')}`);
for (const l of lines) console.log(l);
mkdirSync('bench/results', { recursive: true });
writeFileSync('bench/results/close.txt', lines.join('\n') + '\n');
