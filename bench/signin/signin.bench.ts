// Sign-in speed: from the click on "Sign in with Lyrvan" to the workspace's
// first paint, through the real program, the stand-in browser, the lyrvan:
// link handler (a second start that hands the link over) and the local
// service; median of 5 runs, each from an empty credential store and page
// storage. Also the share of that time spent in the credential store (the
// Secret Service calls of "kv_get" / "kv_set" / "kv_delete"), and where the
// rest goes, from the service's request log. Run inside
// scripts/with-desktop-session.sh, after `make build` (which gives the page
// its loopback API base).
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Readable } from 'node:stream';
import { fileURLToPath } from 'node:url';
import { sleep, until } from '../wait';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(repo, process.env.BUILD || 'build');
const app = join(build, 'bench/signin/bench-signin-app');
const closer = join(build, 'tests/native/shell/x11-close-window');
const runs = 5;

function apiPort(): number {
  const cache = readFileSync(join(build, 'CMakeCache.txt'), 'utf8');
  const m = /^LYRVAN_API_BASE:STRING=http:\/\/127\.0\.0\.1:(\d+)\/?$/m.exec(cache);
  if (!m) throw new Error('the build has no loopback API base; configure it as `make build` does');
  return Number(m[1]);
}

// The desktop of the sign-in test: handlers, the `lyrvan-desktop` command.
function desktopEnv(): NodeJS.ProcessEnv {
  const script = `. "${repo}/tests/e2e-desktop/desktop-env.sh" && desktop_setup "$1" "$2" >&2 && env -0`;
  const out = execFileSync('bash', ['-c', script, 'bash', app, repo], { env: process.env, encoding: 'utf8' });
  const env: NodeJS.ProcessEnv = {};
  for (const pair of out.split('\0')) {
    const eq = pair.indexOf('=');
    if (eq > 0) env[pair.slice(0, eq)] = pair.slice(eq + 1);
  }
  return env;
}

interface Marks {
  LOGIN?: number;
  CLICK?: number;
  SHELL?: number;
  PAINT?: number;
  kv: Array<[number, number]>;
}

function readLines(stream: Readable, marks: Marks): void {
  let rest = '';
  stream.on('data', (b: Buffer) => {
    rest += b.toString('utf8');
    const lines = rest.split('\n');
    rest = lines.pop() ?? '';
    for (const line of lines) {
      const kv = /LYRVAN-BENCH KV \w+ ([\d.]+) ([\d.]+)/.exec(line);
      if (kv) {
        marks.kv.push([Number(kv[1]), Number(kv[2])]);
        continue;
      }
      const m = /LYRVAN-BENCH (LOGIN|CLICK|SHELL|PAINT) ([\d.]+)/.exec(line);
      if (m) marks[m[1] as 'LOGIN' | 'CLICK' | 'SHELL' | 'PAINT'] ??= Number(m[2]);
    }
  });
}

// Total length of the parts of the spans that lie inside [from, to].
function covered(spans: Array<[number, number]>, from: number, to: number): number {
  const cut = spans
    .map(([a, b]) => [Math.max(a, from), Math.min(b, to)] as [number, number])
    .filter(([a, b]) => b > a)
    .sort((x, y) => x[0] - y[0]);
  let total = 0;
  let end = -Infinity;
  for (const [a, b] of cut) {
    if (b <= end) continue;
    total += b - Math.max(a, end);
    end = b;
  }
  return total;
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

interface LogEntry {
  at: number;
  method: string;
  path: string;
}

type RunResult = Awaited<ReturnType<typeof oneRun>>;

async function oneRun(env: NodeJS.ProcessEnv, svc: string) {
  try {
    execFileSync('secret-tool', ['clear', 'service', 'io.lyrvan.desktop'], { env, stdio: 'ignore' });
  } catch {
    // Nothing stored yet.
  }
  rmSync(join(env.XDG_DATA_HOME!, 'io.lyrvan.desktop'), { recursive: true, force: true });
  await fetch(`${svc}/__control/log`, { method: 'DELETE' });
  const marks: Marks = { kv: [] };
  const child = spawn('lyrvan-desktop', [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  // The web process writes the page's console to either stream.
  readLines(child.stdout!, marks);
  readLines(child.stderr!, marks);
  try {
    await until('the login screen', 20000, () => marks.LOGIN, 20);
    const win = await until('the main window', 5000, () => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Lyrvan Desktop$'], { env, encoding: 'utf8' })
          .split('\n')[0];
      } catch {
        return undefined;
      }
    });
    await sleep(300); // the login screen's first frames
    execFileSync('timeout', ['5', 'xdotool', 'windowfocus', '--sync', win], { env });
    execFileSync('xdotool', ['key', 'Tab'], { env });
    await sleep(100);
    execFileSync('xdotool', ['key', 'Return'], { env });
    const paint = await until('the workspace', 20000, () => marks.PAINT, 20);
    const click = marks.CLICK!;
    const log = (await (await fetch(`${svc}/__control/log`)).json()) as LogEntry[];
    const first = (method: string, path: string) => log.find((e) => e.method === method && e.path === path)?.at ?? NaN;
    execFileSync(closer, [win], { env });
    await new Promise((r) => child.once('exit', r));
    // The next run starts only once the web processes have ended too.
    execFileSync('bash', ['-c', `. "${repo}/tests/e2e-desktop/desktop-env.sh" && web_processes_gone`], { env });
    return {
      total: paint - click,
      store: covered(marks.kv, click, paint),
      storeCalls: marks.kv.filter(([a]) => a >= click && a <= paint).length,
      authorize: first('GET', '/oauth2/authorize') - click,
      token: first('POST', '/oauth2/token') - click,
      me: first('GET', '/api/mobile/me') - click,
      shell: (marks.SHELL ?? NaN) - click,
    };
  } finally {
    if (child.exitCode === null) child.kill('SIGKILL');
  }
}

async function main() {
  if (!existsSync(app)) throw new Error(`${app} is missing; build first`);
  const port = apiPort();
  const env = desktopEnv();
  const svcUrl = `http://127.0.0.1:${port}`;
  const svc = spawn('node', [join(repo, 'tests/fake-service/main.mjs'), '--port', String(port)], { env, stdio: 'ignore' });
  try {
    await until('the local service', 10000, () => {
      try {
        execFileSync('curl', ['-sf', '-o', '/dev/null', `${svcUrl}/__control/log`]);
        return true;
      } catch {
        return false;
      }
    });
    await oneRun(env, svcUrl); // warm-up: caches, the keyring's first unlock
    const results: RunResult[] = [];
    for (let i = 0; i < runs; i++) results.push(await oneRun(env, svcUrl));
    const pick = (k: keyof RunResult) => median(results.map((r) => r[k]));
    const total = pick('total');
    const summary = {
      runs,
      clickToWorkspacePaintMs: total,
      credentialStoreMs: pick('store'),
      credentialStoreShare: median(results.map((r) => r.store / r.total)),
      credentialStoreCalls: pick('storeCalls'),
      clickToAuthorizeMs: pick('authorize'),
      clickToTokenRequestMs: pick('token'),
      clickToMeRequestMs: pick('me'),
      clickToWorkspaceInDomMs: pick('shell'),
      each: results,
    };
    const f = (n: number) => n.toFixed(1);
    console.log(`sign-in, click to the workspace's first paint: median ${f(total)} ms over ${runs} runs ` +
      `(${results.map((r) => f(r.total)).join(', ')})`);
    console.log(`  in the credential store: ${f(summary.credentialStoreMs)} ms, ` +
      `${(summary.credentialStoreShare * 100).toFixed(1)} % (${summary.credentialStoreCalls} calls)`);
    console.log(`  click to: authorisation request ${f(summary.clickToAuthorizeMs)} ms (browser started), ` +
      `token request ${f(summary.clickToTokenRequestMs)} ms (callback handed over), ` +
      `GET /api/mobile/me ${f(summary.clickToMeRequestMs)} ms, ` +
      `workspace in the document ${f(summary.clickToWorkspaceInDomMs)} ms`);
    mkdirSync(join(repo, 'bench/results'), { recursive: true });
    writeFileSync(join(repo, 'bench/results/signin.json'), JSON.stringify(summary, null, 2) + '\n');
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
