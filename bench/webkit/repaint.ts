// What a key repaints in the real program: the X Damage rectangles of the
// program's window while 20 real keys go 150 ms apart into the note editor,
// Ask's composer, Plan's add field and the list filter, decorations at rest
// (reduced motion), so that only what the keys change is drawn. Printed per
// field: the area repainted per key (pixels) and the largest rectangles with
// how often each was drawn. A count of pixels does not depend on the
// machine's load, unlike the CPU the typing bench reads, so it shows what a
// change of the page does to typing even on a busy machine. A probe beside
// the typing bench, with no floor of its own:
//   scripts/with-desktop-session.sh npx vite-node bench/webkit/repaint.ts
//   LYRVAN_REPAINT_FIELDS=note,ask  only these fields (note, ask, plan, list)
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { startFakeService } from '../../tests/fake-service/server.mjs';
import { APP_ID, Program, REPO } from '../../tests/e2e-webkit/program';
import { sleep } from '../wait';
import { FIELDS, GAP_MS, KEYS, Keys, TEXT, focusWindow } from './typing-fields';

const exe = join(resolve(REPO, process.env.BUILD || 'build'), 'lyrvan-desktop');

interface Damage {
  rects: number;
  area: number;
  boxes: Array<[number, number, number, number, number]>;
}

/** The damage recorder on WINDOW: start() clears, stop() answers what was drawn since. */
function recorder(env: NodeJS.ProcessEnv, window: string) {
  const child = spawn('python3', [join(REPO, 'bench/webkit/damage.py'), window], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines: string[] = [];
  let wake: (() => void) | null = null;
  createInterface({ input: child.stdout! }).on('line', (l) => {
    lines.push(l);
    wake?.();
  });
  const next = async () => {
    while (!lines.length) await new Promise<void>((r) => (wake = r));
    wake = null;
    return lines.shift()!;
  };
  return {
    ready: next,
    start: () => child.stdin!.write('start\n'),
    stop: async (): Promise<Damage> => {
      child.stdin!.write('stop\n');
      return JSON.parse(await next()) as Damage;
    },
    close: () => child.kill(),
  };
}

async function main() {
  const only = (process.env.LYRVAN_REPAINT_FIELDS ?? '').split(',').filter(Boolean);
  const fields = FIELDS.filter((f) => !only.length || only.includes(f.key));
  const service = await startFakeService({ quiet: true });
  const root = mkdtempSync(join(process.env.LYRVAN_SESSION_ROOT ?? tmpdir(), 'bench-repaint-'));
  mkdirSync(join(root, 'config/gtk-3.0'), { recursive: true });
  writeFileSync(join(root, 'config/gtk-3.0/settings.ini'), '[Settings]\ngtk-enable-animations=false\n');
  try {
    execFileSync('secret-tool', ['clear', 'service', APP_ID], { stdio: 'ignore' });
  } catch {
    // Nothing stored.
  }
  const app = await Program.start(exe, 'bench-repaint', root, service, { own: true });
  const keys = new Keys(app.env);
  try {
    await app.connectWithToken();
    const window = focusWindow(app.env, app.pid!);
    const damage = recorder(app.env, window);
    await damage.ready();
    try {
      for (const f of fields) {
        await app.route(f.route);
        await f.focus(app);
        await sleep(2500);
        damage.start();
        for (let i = 0; i < KEYS; i++) {
          const at = Date.now();
          await keys.send(TEXT[i] === ' ' ? 'space' : TEXT[i]);
          await sleep(Math.max(0, at + GAP_MS - Date.now()));
        }
        // The pause after typing (saves, derived panes) is outside the count.
        await sleep(GAP_MS);
        const d = await damage.stop();
        console.log(`${f.name}: ${Math.round(d.area / KEYS)} px repainted per key, ${(d.rects / KEYS).toFixed(1)} rectangles per key`);
        for (const [x, y, w, h, n] of d.boxes.slice(0, 8)) console.log(`  ${w}×${h} at ${x},${y}: ${n}×`);
        await sleep(1500);
        // The one-line fields are emptied again; the note keeps what was typed.
        if (f.reset) {
          await f.reset(keys);
          await sleep(800);
        }
      }
    } finally {
      damage.close();
    }
  } finally {
    keys.close();
    await app.end();
    await service.close();
    rmSync(root, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (err) => {
    console.error(err instanceof Error ? err.stack : err);
    process.exit(1);
  },
);
