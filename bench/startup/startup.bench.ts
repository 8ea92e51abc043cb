// Cold start, from exec to the page's load event, of the program with the
// real embedded front-end next to a minimal WebKitGTK program, alternating,
// median of 15 runs each; then the bridge round trip of 1,000 sequential
// platform_info calls (with BASELINE_BUILD=<another build folder>, next to
// that build's, alternating). Run inside scripts/with-desktop-session.sh (an
// X display is needed). Target: program start <= 1.25 x the minimal program.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const build = process.env.BUILD || 'build';
const runs = 15;

function freshEnv(): NodeJS.ProcessEnv {
  const root = mkdtempSync(join(tmpdir(), 'lyrvan-bench-'));
  for (const d of ['home', 'data', 'cache', 'config', 'runtime']) mkdirSync(join(root, d), { recursive: true, mode: 0o700 });
  return {
    ...process.env, HOME: join(root, 'home'), XDG_DATA_HOME: join(root, 'data'), XDG_CACHE_HOME: join(root, 'cache'),
    XDG_CONFIG_HOME: join(root, 'config'), XDG_RUNTIME_DIR: join(root, 'runtime'), LYRVAN_BENCH_ROOT: root,
  };
}

function timeToLoaded(exe: string): Promise<number> {
  const env = freshEnv();
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(exe, [], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    let done = false;
    child.stdout.on('data', (b: Buffer) => {
      if (!done && b.toString().includes('LOADED')) {
        done = true;
        resolve(Number(process.hrtime.bigint() - t0) / 1e6);
      }
    });
    child.on('exit', () => {
      cleanup(env);
      if (!done) reject(new Error(`${exe} ended before its page loaded`));
    });
    setTimeout(() => { if (!done) { child.kill('SIGKILL'); reject(new Error(`${exe}: no load within 30 s`)); } }, 30000);
  });
}

function cleanup(env: NodeJS.ProcessEnv) {
  // WebKit's helper processes may still be writing there for a moment.
  setTimeout(() => { try { rmSync(env.LYRVAN_BENCH_ROOT as string, { recursive: true, force: true, maxRetries: 5 }); } catch { /* left for the OS */ } }, 2000);
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = join(build, 'bench/startup/bench-startup-app');
const minimal = join(build, 'bench/startup/bench-minimal-webkit');
const appTimes: number[] = [];
const minTimes: number[] = [];
await timeToLoaded(minimal);  // warm the file cache for both
await timeToLoaded(app);
for (let i = 0; i < runs; i++) {
  minTimes.push(await timeToLoaded(minimal));
  appTimes.push(await timeToLoaded(app));
}
const ratio = median(appTimes) / median(minTimes);
const lines = [
  `cold start, exec to page load, median of ${runs}: program ${median(appTimes).toFixed(1)} ms, minimal WebKitGTK program ${median(minTimes).toFixed(1)} ms, ratio ${ratio.toFixed(2)} (target <= 1.25)`,
];

function roundTrip(exe: string): Promise<string> {
  return new Promise<string>((resolve, reject) => {
    const env = freshEnv();
    const child = spawn(exe, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (b: Buffer) => { err += b.toString(); });
    child.on('exit', () => {
      cleanup(env);
      const m = err.match(/ROUNDTRIP .*/);
      if (m) resolve(m[0]); else reject(new Error('no ROUNDTRIP line:\n' + err.slice(-2000)));
    });
  });
}

const bridgeApp = join(build, 'bench/startup/bench-bridge-app');
// BASELINE_BUILD: the build folder of another revision; its bridge app runs
// alternately with this one, in the same run, and the ratios are printed.
const baseline = process.env.BASELINE_BUILD;
if (!baseline) {
  lines.push(`bridge round trip, 1,000 sequential invoke("platform_info") (ms): ${await roundTrip(bridgeApp)}`);
} else {
  const field = (line: string, name: string) => Number(new RegExp(`${name}=([0-9.]+)`).exec(line)![1]);
  const rounds = 7;
  const ours: string[] = [];
  const theirs: string[] = [];
  const baselineApp = join(baseline, 'bench/startup/bench-bridge-app');
  for (let i = 0; i < rounds; i++) {
    theirs.push(await roundTrip(baselineApp));
    ours.push(await roundTrip(bridgeApp));
  }
  for (const q of ['p50', 'p95']) {
    const a = median(ours.map((l) => field(l, q)));
    const b = median(theirs.map((l) => field(l, q)));
    lines.push(`bridge round trip ${q}, median of ${rounds} runs of 1,000 calls: this build ${a.toFixed(3)} ms, ` +
      `baseline ${b.toFixed(3)} ms, ratio ${(a / b).toFixed(2)} (target <= 1.10)`);
  }
}
for (const l of lines) console.log(l);
mkdirSync('bench/results', { recursive: true });
writeFileSync('bench/results/startup.txt', lines.join('\n') + '\n');
