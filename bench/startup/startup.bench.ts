// Cold start, from exec to the page's load event, of the program with the
// real embedded front-end next to a minimal WebKitGTK program (exec to its
// page's load, the floor), alternating, median of 15 runs each; then the
// signed-in start: exec to the first request Home makes, with a token in the
// credential store and a local service on a free port, next to the same
// floor; then the bridge round trip of 1,000 sequential platform_info calls
// (with BASELINE_BUILD=<another build folder>, next to that build's,
// alternating). Run inside scripts/with-desktop-session.sh (an X display and
// a secret service are needed). Targets: page load <= 1.25 x the floor, the
// first Home request <= 1.3 x the floor.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SAMPLE_PERSONAL_TOKEN } from '../../tests/fake-service/identity.mjs';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { reportFigures, type Figure } from '../figures';

const build = process.env.BUILD || 'build';
const runs = Number(process.env.STARTUP_RUNS) || 15;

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
const figures: Figure[] = [
  { what: 'start: exec → page loaded', value: median(appTimes), floor: median(minTimes), unit: 'ms', maxRatio: 1.25, floorIs: 'a minimal WebKitGTK window, exec → loaded' },
];

// The signed-in start: the requests Home makes when it is first drawn.
const HOME_PATHS = new Set(['/api/mobile/nextsteps', '/api/mobile/risks', '/api/mobile/meetings', '/api/mobile/sessions']);
const svc = await startFakeService({ quiet: true });
const storeSecret = (key: string, value: string) =>
  execFileSync('secret-tool', ['store', `--label=${key}`, 'target', `${key}.io.lyrvan.desktop`, 'service', 'io.lyrvan.desktop', 'user', key], { input: value });
storeSecret('lyrvan.tok.access', SAMPLE_PERSONAL_TOKEN);
storeSecret('lyrvan.tok.expires_at', String(Date.now() + 86_400_000));

interface SignedInStart { loaded: number; me: number; home: number }

function signedInStart(): Promise<SignedInStart> {
  const env = { ...freshEnv(), LYRVAN_BENCH_API_BASE: svc.url };
  svc.log.entries.length = 0;
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    const child = spawn(app, [], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    let loaded = NaN;
    let settled = false;
    const end = (fn: () => void) => {
      if (settled) return;
      settled = true;
      clearInterval(poll);
      clearTimeout(limit);
      child.kill('SIGKILL');
      fn();
    };
    child.stdout.on('data', (b: Buffer) => {
      if (Number.isNaN(loaded) && b.toString().includes('LOADED')) loaded = Date.now() - t0;
    });
    child.on('exit', () => {
      cleanup(env);
      end(() => reject(new Error('the program ended before Home asked for anything')));
    });
    // Home's lists may be asked before "/api/mobile/me" (both wait only for
    // the token): the run ends once both were asked.
    const poll = setInterval(() => {
      const home = svc.log.entries.find((e) => HOME_PATHS.has(e.path));
      const me = svc.log.entries.find((e) => e.path === '/api/mobile/me');
      if (!home || !me) return;
      end(() => resolve({ loaded, me: me.at - t0, home: home.at - t0 }));
    }, 5);
    const limit = setTimeout(() => end(() => reject(new Error('no Home request within 30 s'))), 30000);
  });
}

const signedIn: SignedInStart[] = [];
const signedInFloor: number[] = [];
await signedInStart();
try {
  for (let i = 0; i < runs; i++) {
    signedInFloor.push(await timeToLoaded(minimal));
    signedIn.push(await signedInStart());
  }
} finally {
  await svc.close();
}
const homeMedian = median(signedIn.map((s) => s.home));
const floorMedian = median(signedInFloor);
lines.push(
  `signed-in start, median of ${runs}: exec → page loaded ${median(signedIn.map((s) => s.loaded)).toFixed(1)} ms, ` +
    `→ "/api/mobile/me" ${median(signedIn.map((s) => s.me)).toFixed(1)} ms, → Home's first request ${homeMedian.toFixed(1)} ms; ` +
    `minimal WebKitGTK program ${floorMedian.toFixed(1)} ms, ratio ${(homeMedian / floorMedian).toFixed(2)} (target <= 1.3)`,
);
figures.push({ what: "start: exec → signed-in Home's first request", value: homeMedian, floor: floorMedian, unit: 'ms', maxRatio: 1.3, floorIs: 'a minimal WebKitGTK window, exec → loaded' });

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
reportFigures('startup', figures);
