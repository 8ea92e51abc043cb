// The symbol buttons draw their glyphs in the real program: Ask's "🎙", "⧗"
// and "＋" and the viewer's "⧉", "⭳" and "⧉↗". Each button is pictured as it
// is and with its symbol swapped for a character that no font has, which
// WebKit draws as an empty box; the two pictures must differ. Two different
// such characters draw the same box, which shows what the comparison sees.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { OUT_DIR, useLane, type Program } from './lane';

const lane = useLane();
// The pictures stay beside the lane's other screenshots, to be looked at.
const work = join(OUT_DIR, 'glyphs');
mkdirSync(work, { recursive: true });

// Unassigned code points: no font maps them.
const NO_GLYPH = ['\u0378', '\u0379'];

type Box = { x: number; y: number; width: number; height: number };

/** Puts `symbol` in place of the first character of each button's label, or the label back with null. */
function relabel(app: Program, titles: string[], symbol: string | null): Promise<void> {
  return app.evaluate((names: string[], sym: string | null) => {
    for (const name of names) {
      const button = document.querySelector(`button[title="${name}"]`) as HTMLButtonElement & { __label?: string };
      const walker = document.createTreeWalker(button, NodeFilter.SHOW_TEXT);
      let node: Text | null = null;
      while (!node && walker.nextNode()) if ((walker.currentNode as Text).data.trim()) node = walker.currentNode as Text;
      if (!node) throw new Error(`${name} has no label`);
      if (button.__label === undefined) button.__label = node.data;
      if (sym === null) node.data = button.__label;
      else {
        const label = button.__label.trim();
        node.data = sym + label.slice(String.fromCodePoint(label.codePointAt(0)!).length);
      }
    }
    // Drawn before the next picture is taken.
    return new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  }, titles, symbol);
}

/** The pixels of each button's box in a picture of the window, as PNG files. */
async function pictures(app: Program, titles: string[], boxes: Box[], label: string): Promise<string[]> {
  const shot = join(work, `${label}.png`);
  writeFileSync(shot, await app.session.screenshot());
  return titles.map((_, i) => {
    const b = boxes[i];
    const out = join(work, `${label}-${i}.png`);
    execFileSync('convert', [shot, '-crop', `${b.width}x${b.height}+${b.x}+${b.y}`, '+repage', out], { timeout: 20_000 });
    return out;
  });
}

/**
 * How many pixels of two pictures differ by more than a shade: the background
 * glow behind the translucent buttons may move between two pictures.
 */
function differing(a: string, b: string): number {
  try {
    execFileSync('compare', ['-metric', 'AE', '-fuzz', '12%', a, b, 'null:'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 20_000 });
    return 0;
  } catch (err) {
    const text = String((err as { stderr?: string }).stderr ?? '');
    const n = Number(/^[\d.e+]+/.exec(text.trim())?.[0]);
    if (!Number.isFinite(n)) throw err;
    return n;
  }
}

async function expectDrawn(app: Program, set: string, titles: string[]): Promise<void> {
  for (const t of titles) await app.find(`button[title="${t}"]`);
  const boxes = await app.evaluate((names: string[]) => {
    const ratio = window.devicePixelRatio || 1;
    return names.map((name) => {
      const r = document.querySelector(`button[title="${name}"]`)!.getBoundingClientRect();
      return { x: Math.round(r.x * ratio), y: Math.round(r.y * ratio), width: Math.round(r.width * ratio), height: Math.round(r.height * ratio) };
    });
  }, titles);
  const drawn = await pictures(app, titles, boxes, `${set}-drawn`);
  await relabel(app, titles, NO_GLYPH[0]);
  const box = await pictures(app, titles, boxes, `${set}-box`);
  await relabel(app, titles, NO_GLYPH[1]);
  const otherBox = await pictures(app, titles, boxes, `${set}-other-box`);
  await relabel(app, titles, null);
  const seen = titles.map((title, i) => ({ title, glyph: differing(drawn[i], box[i]) >= 24, sameBox: differing(box[i], otherBox[i]) <= 2 }));
  expect(seen).toEqual(titles.map((title) => ({ title, glyph: true, sameBox: true })));
}

it("draws the glyphs of Ask's and the viewer's symbol buttons", async () => {
  const app = await lane.start();
  await app.connectWithToken();
  await app.route('/ask');
  await expectDrawn(app, 'ask', ['Voice mode', 'History', 'New chat']);

  await app.route('/files?path=notes/welcome.md');
  await app.find({ role: 'heading', name: 'Welcome to the Northwind vault', within: '.viewer-md' });
  await expectDrawn(app, 'viewer', ['Copy path', 'Export', 'Open in new window']);
  await app.screenshot('viewer-tools');
});
