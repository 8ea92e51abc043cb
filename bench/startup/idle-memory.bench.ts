// Idle memory: the program signed in (a stored token) and left on Home for
// 60 s, then the minimal WebKitGTK window kept open for 60 s, one after the
// other in the same run so that neither shares pages with the other. Each is
// summed over its processes (the UI process, the network and web processes):
// RSS, private memory (USS: private clean + private dirty pages) with its
// dirty part, and the CPU time spent during the 60 s (next to the floor's:
// the idle figure). The floor is the
// minimal window drawn the way the program draws on this machine (without
// compositing on software GL, the engine's default on a GPU); the minimal
// window with the engine's default is shown as well. Target: private memory
// <= 1.3 x the floor. Run inside scripts/with-desktop-session.sh after
// `make build` (the page's API base is the local service's port).
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { sleep, until } from '../wait';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(repo, process.env.BUILD || 'build');
const program = join(build, 'lyrvan-desktop');
const minimal = join(build, 'bench/startup/bench-minimal-webkit');
const IDLE_MS = 60_000;
const TICKS_PER_S = 100;

function apiPort(): number {
  const cache = readFileSync(join(build, 'CMakeCache.txt'), 'utf8');
  const m = /^LYRVAN_API_BASE:STRING=http:\/\/127\.0\.0\.1:(\d+)\/?$/m.exec(cache);
  if (!m) throw new Error('the build has no loopback API base; configure it as `make build` does');
  return Number(m[1]);
}

/** The process and all its descendants. */
function tree(root: number): number[] {
  const parent = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) for (const [pid, ppid] of parent) if (ppid === out[i]) out.push(pid);
  return out;
}

interface Figures {
  rss: number; // KiB
  uss: number;
  dirty: number;
  cpuTicks: number;
  processes: number;
}

function measure(root: number): Figures {
  const f: Figures = { rss: 0, uss: 0, dirty: 0, cpuTicks: 0, processes: 0 };
  for (const pid of tree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = (k: string) => Number(new RegExp(`^${k}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
      const raw = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const stat = raw.slice(raw.lastIndexOf(')') + 2).split(' ');
      f.rss += field('Rss');
      f.uss += field('Private_Clean') + field('Private_Dirty');
      f.dirty += field('Private_Dirty');
      f.cpuTicks += Number(stat[11]) + Number(stat[12]);
      f.processes++;
    } catch {
      // Gone meanwhile.
    }
  }
  return f;
}

async function stop(child: ChildProcess): Promise<void> {
  const pids = tree(child.pid!);
  if (child.exitCode === null) {
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  }
  // The helper processes end shortly after their UI process.
  await until('the web processes to end', 10_000, () => pids.every((p) => !existsSync(`/proc/${p}`)), 100);
}

/** Runs one program for the idle time once `ready` holds; its figures at the end. */
async function idle(label: string, exe: string, args: string[], ready: (child: ChildProcess) => Promise<void>) {
  const child = spawn(exe, args, { env: process.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stdout!.resume();
  child.stderr!.on('data', (b: Buffer) => (err = (err + b.toString()).slice(-4000)));
  try {
    await ready(child).catch((e) => {
      throw new Error(`${label}: ${e instanceof Error ? e.message : e}\n${err}`);
    });
    const start = measure(child.pid!);
    await sleep(IDLE_MS);
    const end = measure(child.pid!);
    if (end.processes < 3) throw new Error(`${label}: only ${end.processes} processes are left`);
    return { label, ...end, cpuTicks: end.cpuTicks - start.cpuTicks };
  } finally {
    await stop(child);
  }
}

async function main() {
  for (const exe of [program, minimal]) if (!existsSync(exe)) throw new Error(`${exe} is missing; build first`);
  const port = apiPort();
  const svcUrl = `http://127.0.0.1:${port}`;
  const svc = spawn('node', [join(repo, 'tests/fake-service/main.mjs'), '--port', String(port)], { stdio: 'ignore' });
  const log = async () => (await (await fetch(`${svcUrl}/__control/log`)).json()) as Array<{ path: string }>;
  try {
    await until('the local service', 10_000, () => log().then(() => true, () => false), 100);
    const store = (key: string, value: string) =>
      execFileSync('secret-tool', ['store', `--label=${key}`, 'target', `${key}.io.lyrvan.desktop`, 'service', 'io.lyrvan.desktop', 'user', key], { input: value });
    store('lyrvan.tok.access', 'plx_local_sample_token_mira');
    store('lyrvan.tok.expires_at', String(Date.now() + 86_400_000));

    // Signed in once the workspace has asked who the user is; its first
    // requests are answered within a few seconds.
    const signedIn = async () => {
      await until('the workspace', 30_000, async () => (await log()).some((e) => e.path === '/api/mobile/me'), 100);
      await sleep(8000);
    };
    const loaded = (child: ChildProcess) =>
      new Promise<void>((ok, fail) => {
        child.stdout!.on('data', (b: Buffer) => b.toString().includes('LOADED') && ok());
        child.once('exit', () => fail(new Error('the minimal window ended early')));
      });

    const runs = [
      await idle('program, signed in on Home', program, [], signedIn),
      await idle("minimal window, drawn the program's way (the floor)", minimal, ['--stay', '--program-rendering'], loaded),
      await idle("minimal window, the engine's default", minimal, ['--stay'], loaded),
    ];
    const mib = (kib: number) => (kib / 1024).toFixed(0);
    const [app, floor] = runs;
    const lines = [`idle for ${IDLE_MS / 1000} s, summed over each one's processes:`];
    for (const r of runs) {
      lines.push(`  ${r.label}: RSS ${mib(r.rss)} MiB, private (USS) ${mib(r.uss)} MiB of which dirty ${mib(r.dirty)} MiB, ` +
        `CPU ${(r.cpuTicks / TICKS_PER_S).toFixed(1)} s (${r.processes} processes)`);
    }
    lines.push(`  private memory / floor: USS ${(app.uss / floor.uss).toFixed(2)}, dirty ${(app.dirty / floor.dirty).toFixed(2)} (target <= 1.3)`);
    // An idle program should cost about what an idle window costs: the
    // page's decoration must not keep a core busy.
    lines.push(`  CPU while idle: ${(app.cpuTicks / TICKS_PER_S).toFixed(2)} s against the floor's ${(floor.cpuTicks / TICKS_PER_S).toFixed(2)} s in ${IDLE_MS / 1000} s` +
      ` (load average ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]})`);
    for (const l of lines) console.log(l);
    mkdirSync(join(repo, 'bench/results'), { recursive: true });
    writeFileSync(join(repo, 'bench/results/idle-memory.json'), JSON.stringify({ idleMs: IDLE_MS, runs }, null, 2) + '\n');
  } finally {
    svc.kill();
  }
}

main().then(
  () => process.exit(0),
  (err) => {
    console.error(err instanceof Error ? err.message : err);
    process.exit(1);
  },
);
