// Typing in the real program next to typing in a plain field: real key
// presses (XTEST, through the X server, GTK and WebKit as a user's keys go),
// 20 keys 150 ms apart, 3 rounds, into the note editor, Ask's composer, Plan's
// add field and the list filter; the program once with its decorations moving
// (the window has focus, so the orb moves, and the glow where no text field
// has the focus) and once at rest (the desktop asks for no animations:
// reduced motion). The floor is the minimal
// WebKitGTK window drawn the program's way (no compositing on software GL)
// with one contenteditable holding the note's text, in the same run.
// Per key: CPU of the web process(es) and of the UI process from
// /proc/PID/stat over the 3 s of each round, and the time from the key's
// sending to the second animation frame after its keydown (key → painted).
// Also the decorations alone: CPU per second over 3 s with the field focused
// and no key, and on the note page with no field focused (without a
// compositor the glow holds still while a text field has the focus).
// Targets: at rest ≤ 1.5 × the floor, moving ≤ 2 ×, decorations alone (the
// field focused) ≤ 40 ms of web CPU per second.
// Run inside scripts/with-desktop-session.sh after `make build BENCH=ON`.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { APP_ID, Program, REPO } from '../../tests/e2e-webkit/program';
import { median, reportFigures, type Figure } from '../figures';
import { sleep, until } from '../wait';
import { FIELDS, GAP_MS, KEYS, Keys, focusWindow, openMinimalWindow, statOf, webProcesses } from './typing-fields';

const ROUNDS = 3;
const IDLE_MS = 3000;
const TICK_MS = 10;

const build = resolve(REPO, process.env.BUILD || 'build');
const exe = join(build, 'lyrvan-desktop');
const minimal = join(build, 'bench/startup/bench-minimal-webkit');

// ---- processes and their CPU ------------------------------------------------

/** CPU ticks (user + system) so far of the UI process and of its web processes. */
function cpu(ui: number): { ui: number; web: number } {
  const ticks = (pid: number) => {
    const s = statOf(pid);
    return s ? Number(s[12]) + Number(s[13]) : 0;
  };
  return { ui: ticks(ui), web: webProcesses(ui).reduce((n, p) => n + ticks(p), 0) };
}

// ---- in the page ------------------------------------------------------------

/**
 * In the page: the time (epoch ms) of every keydown and of the second
 * animation frame after it. With TO_TITLE, once EXPECTED keys have painted,
 * their times go to the document's title and the count starts over.
 */
function instrument(expected: number, toTitle: boolean) {
  const w = window as unknown as { __typing: Array<[number, number]>; __typingStop?: () => void };
  w.__typingStop?.();
  w.__typing = [];
  const onKey = () => {
    const entry: [number, number] = [Date.now(), 0];
    w.__typing.push(entry);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        entry[1] = Date.now();
        if (toTitle && w.__typing.length === expected && w.__typing.every((k) => k[1] > 0)) {
          document.title = 'keys ' + JSON.stringify(w.__typing);
          w.__typing = [];
        }
      }),
    );
  };
  document.addEventListener('keydown', onKey, true);
  w.__typingStop = () => document.removeEventListener('keydown', onKey, true);
}

function floorPage(text: string): string {
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  return `<!doctype html><meta charset="utf-8"><title>loading</title>
<style>body{margin:48px;font:15px/1.6 sans-serif;background:#fff;color:#222}#f{max-width:720px;white-space:pre-wrap;outline:none}</style>
<div id="f" contenteditable="true">${escaped}</div>
<script>
var __name = function (f) { return f; };
addEventListener('load', function () {
  var f = document.getElementById('f');
  f.focus();
  var r = document.createRange();
  r.selectNodeContents(f);
  r.collapse(false);
  var s = getSelection();
  s.removeAllRanges();
  s.addRange(r);
  (${instrument.toString()})(${KEYS}, true);
  document.title = 'ready';
});
</script>`;
}

// ---- one measured target ----------------------------------------------------

interface Round {
  cpu: { ui: number; web: number }; // ms over the round
  latency: number[]; // ms per key
}

interface Measured {
  idle: { ui: number; web: number }; // ms of CPU per second with no key
  /** The same with no field focused (the note page only): without a compositor a focused field holds the glow. */
  idleNoField?: { ui: number; web: number };
  rounds: Round[];
}

async function idleCpu(ui: number): Promise<{ ui: number; web: number }> {
  const a = cpu(ui);
  await sleep(IDLE_MS);
  const b = cpu(ui);
  return { ui: ((b.ui - a.ui) * TICK_MS * 1000) / IDLE_MS, web: ((b.web - a.web) * TICK_MS * 1000) / IDLE_MS };
}

/**
 * One round: keys, then CPU over the round (to a key gap after the last key,
 * or later, once the page has painted every key), then the page's times.
 */
async function round(keys: Keys, ui: number, painted: () => Promise<Array<[number, number]> | null>): Promise<Round> {
  const a = cpu(ui);
  const sent = await keys.round();
  await sleep(Math.max(0, sent[sent.length - 1] + GAP_MS - Date.now()));
  const times = await until('every key painted', 30_000, painted);
  const b = cpu(ui);
  if (times.length !== KEYS) throw new Error(`the page saw ${times.length} of ${KEYS} keys`);
  return { cpu: { ui: (b.ui - a.ui) * TICK_MS, web: (b.web - a.web) * TICK_MS }, latency: times.map(([, paint], i) => paint - sent[i]) };
}

async function programRun(service: Awaited<ReturnType<typeof startFakeService>>, keys: Keys, atRest: boolean) {
  const root = mkdtempSync(join(process.env.LYRVAN_SESSION_ROOT ?? tmpdir(), `bench-typing-${atRest ? 'rest' : 'moving'}-`));
  if (atRest) {
    // GTK's "no animations", which WebKit reports to the page as prefers-reduced-motion.
    mkdirSync(join(root, 'config/gtk-3.0'), { recursive: true });
    writeFileSync(join(root, 'config/gtk-3.0/settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
  }
  try {
    // Each run signs in afresh: the session's credential store outlives a run.
    execFileSync('secret-tool', ['clear', 'service', APP_ID], { stdio: 'ignore' });
  } catch {
    // Nothing stored.
  }
  const app = await Program.start(exe, `bench-typing-${atRest ? 'rest' : 'moving'}`, root, service, { own: true });
  try {
    await app.connectWithToken();
    const ui = app.pid!;
    focusWindow(app.env, ui);
    const seen = await app.evaluate(() => ({ focus: document.hasFocus(), reduced: matchMedia('(prefers-reduced-motion: reduce)').matches }));
    if (!seen.focus) throw new Error('the program\'s page has no focus');
    if (seen.reduced !== atRest) throw new Error(`reduced motion is ${seen.reduced} in the ${atRest ? 'at rest' : 'moving'} run`);
    const out: Record<string, Measured> = {};
    let noteText = '';
    for (const f of FIELDS) {
      await app.route(f.route);
      await f.focus(app);
      if (!noteText && f.name === 'note editor') noteText = await app.evaluate(() => (document.querySelector('.np-body') as HTMLElement).innerText);
      // What the route's first draw started has ended.
      await sleep(2000);
      const idle = await idleCpu(ui);
      let idleNoField: Measured['idleNoField'];
      if (f.name === 'note editor') {
        await app.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
        await sleep(1500);
        idleNoField = await idleCpu(ui);
        await f.focus(app);
        await sleep(1000);
      }
      const rounds: Round[] = [];
      for (let r = 0; r < ROUNDS; r++) {
        await app.evaluate(instrument, KEYS, false);
        rounds.push(
          await round(keys, ui, () =>
            app.evaluate((n: number) => {
              const t = (window as unknown as { __typing: Array<[number, number]> }).__typing;
              return t.length >= n && t.every((k) => k[1] > 0) ? t : null;
            }, KEYS),
          ),
        );
        console.log(`  ${atRest ? 'at rest' : 'moving'}, ${f.name}, round ${r + 1}: web ${rounds[r].cpu.web} ms, UI ${rounds[r].cpu.ui} ms, latency median ${median(rounds[r].latency).toFixed(0)} ms`);
        // The pause after typing (saves, derived panes) settles outside the rounds.
        await sleep(1500);
        if (f.reset) {
          await f.reset(keys);
          await sleep(1000);
        }
      }
      out[f.name] = { idle, idleNoField, rounds };
    }
    return { out, noteText };
  } finally {
    await app.end();
    rmSync(root, { recursive: true, force: true });
  }
}

async function floorRun(keys: Keys, text: string): Promise<Measured> {
  const win = await openMinimalWindow(minimal, floorPage(text));
  try {
    const idle = await idleCpu(win.pid);
    const rounds: Round[] = [];
    for (let r = 0; r < ROUNDS; r++) {
      const before = win.titles.length;
      rounds.push(
        await round(keys, win.pid, async () => {
          const t = win.titles.slice(before).find((x) => x.startsWith('keys '));
          return t ? (JSON.parse(t.slice(5)) as Array<[number, number]>) : null;
        }),
      );
      await sleep(1500);
    }
    return { idle, rounds };
  } finally {
    win.close();
  }
}

// ---- figures ----------------------------------------------------------------

interface PerKey {
  web: number;
  ui: number;
  latency: number;
}

const perKey = (m: Measured): PerKey => ({
  web: m.rounds.reduce((n, r) => n + r.cpu.web, 0) / (ROUNDS * KEYS),
  ui: m.rounds.reduce((n, r) => n + r.cpu.ui, 0) / (ROUNDS * KEYS),
  latency: median(m.rounds.flatMap((r) => r.latency)),
});

async function main() {
  for (const f of [exe, minimal]) if (!existsSync(f)) throw new Error(`${f} is missing; run \`make build BENCH=ON\``);
  const service = await startFakeService({ quiet: true });
  const keys = new Keys();
  try {
    const moving = await programRun(service, keys, false);
    const rest = await programRun(service, keys, true);
    const floor = await floorRun(keys, moving.noteText || rest.noteText);
    const fl = perKey(floor);
    const figures: Figure[] = [];
    const load = readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
    const floorIs = 'the minimal WebKitGTK window, one contenteditable with the note\'s text';
    for (const [label, run, maxRatio] of [['decorations moving', moving, 2], ['decorations at rest', rest, 1.5]] as const) {
      for (const f of FIELDS) {
        const k = perKey(run.out[f.name]);
        figures.push(
          { what: `${f.name}, ${label}: web CPU per key`, value: k.web, floor: fl.web, unit: 'ms', maxRatio, floorIs },
          { what: `${f.name}, ${label}: UI CPU per key`, value: k.ui, floor: fl.ui, unit: 'ms', maxRatio, floorIs },
          { what: `${f.name}, ${label}: key → painted`, value: k.latency, floor: fl.latency, unit: 'ms', maxRatio, floorIs },
        );
      }
      // The decorations alone: the note page focused, no key.
      const { idle, idleNoField } = run.out['note editor'];
      figures.push(
        { what: `decorations alone (${label}): web CPU per second`, value: idle.web, floor: floor.idle.web, unit: 'ms', atMost: 40, floorIs: 'the minimal window idle' },
        { what: `decorations alone (${label}): UI CPU per second`, value: idle.ui, floor: floor.idle.ui, unit: 'ms', floorIs: 'the minimal window idle' },
      );
      if (idleNoField)
        figures.push(
          { what: `decorations alone, no field focused (${label}): web CPU per second`, value: idleNoField.web, floor: floor.idle.web, unit: 'ms', floorIs: 'the minimal window idle, its field focused' },
          { what: `decorations alone, no field focused (${label}): UI CPU per second`, value: idleNoField.ui, floor: floor.idle.ui, unit: 'ms', floorIs: 'the minimal window idle, its field focused' },
        );
    }
    console.log(`typing: ${KEYS} keys ${GAP_MS} ms apart, ${ROUNDS} rounds per field; load average ${load}`);
    reportFigures('webkit-typing', figures);
    mkdirSync(join(REPO, 'bench/results'), { recursive: true });
    writeFileSync(join(REPO, 'bench/results/webkit-typing.json'), JSON.stringify({ load, floor, moving: moving.out, rest: rest.out }, null, 2) + '\n');
  } finally {
    keys.close();
    await service.close();
  }
}

main().then(
  () => process.exit(0),
  (err) => {
    console.error(err instanceof Error ? err.stack : err);
    process.exit(1);
  },
);
