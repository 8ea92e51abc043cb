// What one key costs the web process's main thread, apart from any page: a
// lone focused <input> in the real program's web view and the same in the
// minimal WebKitGTK window (drawn the program's way), 20 real XTEST keys
// 150 ms apart per round. The main thread's time on the CPU is read in
// nanoseconds from /proc/PID/task/*/schedstat, before and after the keys and
// over a quiet stretch as long, so a key's figure is (keys − quiet) / 20: the
// time a key takes, not what else the load of the machine makes of it (work a
// field does only after a pause, such as a save, falls in the quiet stretch
// and is taken off with it). Also
// printed: every thread of the web process(es), the UI process, and the
// threads that took the most per key. A probe beside the typing bench, with
// no floor of its own:
//   scripts/with-desktop-session.sh taskset -c 10,11 npx vite-node bench/webkit/key-cost.ts
//   LYRVAN_KEYCOST_ROUNDS=N      rounds per target (7)
//   LYRVAN_KEYCOST_TARGETS=a,b   these targets, in this order (program,blank,floor):
//     program        the input on the program's own page, every element of it gone
//     blank          the input on about:blank in the program's view
//     hidden         the input beside the signed-in workspace, which is hidden
//     fields         the program's own fields, signed in, decorations at rest
//                    (LYRVAN_KEYCOST_FIELDS=note,ask,plan,list: only these)
//     floor          the minimal window
//     floor-default  the minimal window drawn the engine's own way
//   LYRVAN_KEYCOST_BODY=HTML     another field in place of the input (see BODY)
//   LYRVAN_KEYCOST_STOP=1        the page's key, input and selection handlers
//                                stopped at the window (program, hidden, fields)
//   LYRVAN_KEYCOST_ISOLATE=1     fields: everything but the field and its
//                                ancestors hidden
//   LYRVAN_KEYCOST_NOCSS=1       fields: every style sheet and inline style off
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { Program, REPO } from '../../tests/e2e-webkit/program';
import { median } from '../figures';
import { sleep, until } from '../wait';
import { FIELDS, GAP_MS, KEYS, Keys, focusWindow, openMinimalWindow, webProcesses } from './typing-fields';

const ROUNDS = Number(process.env.LYRVAN_KEYCOST_ROUNDS || 7);
const build = resolve(REPO, process.env.BUILD || 'build');
const exe = join(build, 'lyrvan-desktop');
const minimal = join(build, 'bench/startup/bench-minimal-webkit');

// The input alone; Return submits it, which hands the length of its text to
// the title (how the minimal window, which has no driver, tells it).
// LYRVAN_KEYCOST_BODY=HTML puts another field (id "f", in a form with id
// "form") in its place; what such a field holds is not checked.
const BODY = process.env.LYRVAN_KEYCOST_BODY || '<form id="form"><input id="f" autocomplete="off"></form>';
const CHECKED = !process.env.LYRVAN_KEYCOST_BODY;
const FORM_SCRIPT = `document.getElementById('form').addEventListener('submit', function (e) {
  e.preventDefault();
  document.title = 'typed ' + document.getElementById('f').value.length;
});
var f = document.getElementById('f');
f.focus();
if (f.isContentEditable) { getSelection().selectAllChildren(f); getSelection().collapseToEnd(); }`;

// ---- processes and their threads --------------------------------------------

/** Nanoseconds on the CPU so far of every thread of PID, by thread id. */
function threadTimes(pid: number): Map<string, { name: string; ns: number }> {
  const out = new Map<string, { name: string; ns: number }>();
  let tids: string[] = [];
  try {
    tids = readdirSync(`/proc/${pid}/task`);
  } catch {
    return out;
  }
  for (const tid of tids) {
    try {
      const ns = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
      out.set(`${pid}/${tid}`, { name, ns });
    } catch {
      // Ended meanwhile.
    }
  }
  return out;
}

interface Sample {
  main: number; // ns, the web processes' main threads
  web: number; // ns, every thread of the web processes
  ui: number; // ns, every thread of the UI process
  threads: Map<string, { name: string; ns: number }>;
}

function sample(ui: number): Sample {
  const threads = new Map<string, { name: string; ns: number }>();
  let main = 0;
  let web = 0;
  for (const pid of webProcesses(ui)) {
    for (const [id, t] of threadTimes(pid)) {
      threads.set(id, t);
      web += t.ns;
      if (id === `${pid}/${pid}`) main += t.ns;
    }
  }
  let uiNs = 0;
  for (const t of threadTimes(ui).values()) uiNs += t.ns;
  return { main, web, ui: uiNs, threads };
}

interface Span {
  main: number;
  web: number;
  ui: number;
  threads: Map<string, number>; // "name" → ns
}

function span(a: Sample, b: Sample): Span {
  const threads = new Map<string, number>();
  for (const [id, t] of b.threads) {
    const d = t.ns - (a.threads.get(id)?.ns ?? 0);
    if (d > 0) threads.set(t.name, (threads.get(t.name) ?? 0) + d);
  }
  return { main: b.main - a.main, web: b.web - a.web, ui: b.ui - a.ui, threads };
}

// ---- one target -------------------------------------------------------------

interface PerKey {
  main: number; // ms per key, quiet taken off
  web: number;
  ui: number;
  quietMain: number; // ms per second with no key
  threads: Map<string, number>; // ms per key
}

async function measure(label: string, keys: Keys, ui: number, typed: (() => Promise<number | null>) | null, reset = true): Promise<PerKey[]> {
  const out: PerKey[] = [];
  const per = (ns: number) => ns / 1e6 / KEYS;
  for (let r = 0; r < ROUNDS; r++) {
    const a = sample(ui);
    const started = Date.now();
    const sent = await keys.round();
    await sleep(Math.max(0, sent[sent.length - 1] + GAP_MS - Date.now()));
    const b = sample(ui);
    const length = Date.now() - started;
    await sleep(GAP_MS);
    const c = sample(ui);
    await sleep(length);
    const d = sample(ui);
    const k = span(a, b);
    const q = span(c, d);
    const threads = new Map<string, number>();
    for (const [name, ns] of k.threads) threads.set(name, per(ns - (q.threads.get(name) ?? 0)));
    out.push({ main: per(k.main - q.main), web: per(k.web - q.web), ui: per(k.ui - q.ui), quietMain: q.main / 1e6 / (length / 1000), threads });
    console.log(`  ${label}, round ${r + 1}: main ${out[r].main.toFixed(2)} ms/key, web ${out[r].web.toFixed(2)}, UI ${out[r].ui.toFixed(2)}, quiet main ${out[r].quietMain.toFixed(2)} ms/s`);
    if (reset) {
      await keys.send('ctrl+a');
      await keys.send('BackSpace');
    }
    await sleep(reset ? 300 : 1500);
  }
  if (!typed || !CHECKED) return out;
  await keys.send('x');
  await keys.send('Return');
  const n = await until(`${label}: the typed text`, 10_000, typed);
  if (n !== 1) throw new Error(`${label}: the field held ${n} characters after its last key, not 1`);
  return out;
}

function report(label: string, rounds: PerKey[]) {
  const fig = (f: (k: PerKey) => number) => {
    const v = rounds.map(f).sort((x, y) => x - y);
    return `${median(v).toFixed(2)} (${v[0].toFixed(2)}–${v[v.length - 1].toFixed(2)})`;
  };
  console.log(`${label}: main thread ${fig((k) => k.main)} ms/key; web ${fig((k) => k.web)}; UI ${fig((k) => k.ui)}; quiet main ${fig((k) => k.quietMain)} ms/s`);
  const names = new Set(rounds.flatMap((k) => [...k.threads.keys()]));
  const rows = [...names].map((n) => [n, median(rounds.map((k) => k.threads.get(n) ?? 0))] as const).filter(([, v]) => Math.abs(v) >= 0.05);
  for (const [n, v] of rows.sort((x, y) => y[1] - x[1])) console.log(`    ${n.padEnd(18)} ${v.toFixed(2)} ms/key`);
}

type Mode = 'own' | 'blank' | 'hidden';
const LABELS: Record<Mode, string> = { own: 'program, own page', blank: 'program, about:blank', hidden: 'program, signed in, workspace hidden' };

async function programTarget(service: Awaited<ReturnType<typeof startFakeService>>, keys: Keys, mode: Mode): Promise<PerKey[]> {
  const label = LABELS[mode];
  const root = mkdtempSync(join(process.env.LYRVAN_SESSION_ROOT ?? tmpdir(), 'bench-keycost-'));
  const app = await Program.start(exe, 'bench-keycost', root, service, { own: true });
  try {
    if (mode === 'hidden') await app.connectWithToken();
    if (mode === 'blank') await app.session.navigate('about:blank');
    // The own page's policy runs no script from text: the form is wired from here.
    await app.evaluate((body: string, hide: boolean, stopEvents: boolean) => {
      if (hide) {
        (document.getElementById('app') as HTMLElement).style.display = 'none';
        const holder = document.createElement('div');
        holder.innerHTML = body;
        document.body.append(holder);
      } else {
        document.head.replaceChildren();
        const b = document.createElement('body');
        b.innerHTML = body;
        document.documentElement.replaceChild(b, document.body);
      }
      document.getElementById('form')!.addEventListener('submit', (e) => {
        e.preventDefault();
        document.title = 'typed ' + (document.getElementById('f') as HTMLInputElement).value.length;
      });
      if (stopEvents) {
        const halt = (e: Event) => e.stopImmediatePropagation();
        for (const type of ['keydown', 'keypress', 'keyup', 'beforeinput', 'input', 'compositionstart', 'compositionend', 'textInput'])
          window.addEventListener(type, halt, true);
        document.addEventListener('selectionchange', halt, true);
      }
    }, BODY, mode === 'hidden', process.env.LYRVAN_KEYCOST_STOP === '1');
    focusWindow(app.env, app.pid!);
    await app.evaluate(() => {
      const f = document.getElementById('f')!;
      f.focus();
      // A text block's caret goes to its end, as a click there puts it.
      if (f.isContentEditable) getSelection()!.selectAllChildren(f), getSelection()!.collapseToEnd();
    });
    await sleep(2000);
    return await measure(label, keys, app.pid!, () =>
      app.evaluate(() => (document.title.startsWith('typed ') ? Number(document.title.slice(6)) : null)) as Promise<number>,
    );
  } finally {
    await app.end();
    rmSync(root, { recursive: true, force: true });
  }
}

/** The program's own fields, signed in, decorations at rest. */
async function fieldsTarget(service: Awaited<ReturnType<typeof startFakeService>>, keys: Keys): Promise<Array<[string, PerKey[]]>> {
  const root = mkdtempSync(join(process.env.LYRVAN_SESSION_ROOT ?? tmpdir(), 'bench-keycost-fields-'));
  mkdirSync(join(root, 'config/gtk-3.0'), { recursive: true });
  writeFileSync(join(root, 'config/gtk-3.0/settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
  const only = (process.env.LYRVAN_KEYCOST_FIELDS ?? '').split(',').filter(Boolean);
  const stop = process.env.LYRVAN_KEYCOST_STOP === '1';
  const isolate = process.env.LYRVAN_KEYCOST_ISOLATE === '1';
  const noCss = process.env.LYRVAN_KEYCOST_NOCSS === '1';
  const app = await Program.start(exe, 'bench-keycost-fields', root, service, { own: true });
  const out: Array<[string, PerKey[]]> = [];
  try {
    await app.connectWithToken();
    focusWindow(app.env, app.pid!);
    for (const f of FIELDS.filter((x) => !only.length || only.includes(x.key))) {
      await app.route(f.route);
      await f.focus(app);
      if (stop || isolate || noCss)
        await app.evaluate((stopEvents: boolean, alone: boolean, plain: boolean) => {
          const field = document.activeElement as HTMLElement;
          if (stopEvents) {
            const halt = (e: Event) => e.stopImmediatePropagation();
            for (const type of ['keydown', 'keypress', 'keyup', 'beforeinput', 'input', 'compositionstart', 'compositionend', 'textInput'])
              window.addEventListener(type, halt, true);
            document.addEventListener('selectionchange', halt, true);
          }
          if (alone)
            for (let n: HTMLElement | null = field; n && n !== document.documentElement; n = n.parentElement)
              for (const sib of Array.from(n.parentElement?.children ?? [])) if (sib !== n && sib instanceof HTMLElement) sib.style.display = 'none';
          if (plain) {
            for (const sheet of Array.from(document.styleSheets)) sheet.disabled = true;
            document.adoptedStyleSheets = [];
            for (const el of Array.from(document.querySelectorAll<HTMLElement>('[style]'))) if (el.style.display !== 'none') el.removeAttribute('style');
            document.documentElement.removeAttribute('style');
          }
          field.focus();
        }, stop, isolate, noCss);
      await sleep(2000);
      out.push([`field: ${f.name}${stop ? ', page handlers stopped' : ''}${isolate ? ', alone on the page' : ''}${noCss ? ', no style sheets' : ''}`, await measure(f.name, keys, app.pid!, null, !!f.reset)]);
    }
    return out;
  } finally {
    await app.end();
    rmSync(root, { recursive: true, force: true });
  }
}

async function floorTarget(keys: Keys, programRendering = true): Promise<PerKey[]> {
  const win = await openMinimalWindow(minimal, `<!doctype html><meta charset="utf-8"><title>ready</title><body>${BODY}<script>${FORM_SCRIPT}</script></body>`, programRendering);
  try {
    return await measure('floor', keys, win.pid, async () => {
      const t = win.titles.find((x) => x.startsWith('typed '));
      return t ? Number(t.slice(6)) : null;
    });
  } finally {
    win.close();
  }
}

async function main() {
  const targets = (process.env.LYRVAN_KEYCOST_TARGETS || 'program,blank,floor').split(',');
  const service = await startFakeService({ quiet: true });
  const keys = new Keys();
  const results: Array<[string, PerKey[]]> = [];
  try {
    for (const t of targets) {
      if (t === 'program' || t === 'blank' || t === 'hidden') {
        const mode: Mode = t === 'program' ? 'own' : t;
        results.push([LABELS[mode], await programTarget(service, keys, mode)]);
      } else if (t === 'fields') results.push(...(await fieldsTarget(service, keys)));
      else if (t === 'floor') results.push(['floor', await floorTarget(keys)]);
      else if (t === 'floor-default') results.push(["floor, the engine's own way of drawing", await floorTarget(keys, false)]);
      else throw new Error(`no target ${t}`);
    }
  } finally {
    keys.close();
    await service.close();
  }
  console.log(`key cost: ${KEYS} keys ${GAP_MS} ms apart, ${ROUNDS} rounds; load average ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`);
  for (const [label, rounds] of results) report(label, rounds);
}

main().then(
  () => process.exit(0),
  (err) => {
    console.error(err instanceof Error ? err.stack : err);
    process.exit(1);
  },
);
