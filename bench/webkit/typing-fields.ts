// What the typing bench and the repaint probe share: the keys they type, the
// XTEST key sender, the window's focus and the program's fields with how each
// is focused and put back between rounds.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Program, REPO } from '../../tests/e2e-webkit/program';
import { sleep, until } from '../wait';

export const KEYS = 20;
export const GAP_MS = 150;
// 20 keys: letters and spaces, as prose is typed.
export const TEXT = 'the quick brown fox ';

/** The XTEST key sender: one key (an X key name) per call, answered with the time it reached the server. */
export class Keys {
  private readonly child: ChildProcess;
  private readonly answers: string[] = [];
  private waiting: ((line: string) => void) | null = null;

  constructor(env: NodeJS.ProcessEnv = process.env) {
    this.child = spawn('python3', [join(REPO, 'bench/webkit/send-keys.py')], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    createInterface({ input: this.child.stdout! }).on('line', (line) => {
      if (this.waiting) {
        const w = this.waiting;
        this.waiting = null;
        w(line);
      } else this.answers.push(line);
    });
  }

  send(key: string): Promise<number> {
    this.child.stdin!.write(key + '\n');
    return new Promise<string>((ok) => {
      const ready = this.answers.shift();
      if (ready !== undefined) ok(ready);
      else this.waiting = ok;
    }).then((line) => {
      if (line.startsWith('ERROR')) throw new Error(line);
      return Number(line);
    });
  }

  /** The round's keys, each GAP_MS after the one before; answers when each was sent. */
  async round(): Promise<number[]> {
    const start = Date.now();
    const sent: number[] = [];
    for (let i = 0; i < KEYS; i++) {
      const wait = start + i * GAP_MS - Date.now();
      if (wait > 0) await sleep(wait);
      sent.push(await this.send(TEXT[i] === ' ' ? 'space' : TEXT[i]));
    }
    return sent;
  }

  close() {
    this.child.kill();
  }
}

/** Gives WINDOW of PID the X input focus (no window manager runs here); answers the window. */
export function focusWindow(env: NodeJS.ProcessEnv, pid: number): string {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '.'], { env, encoding: 'utf8', timeout: 5000 }).split('\n').filter(Boolean);
  if (!ids.length) throw new Error(`no window of process ${pid}`);
  const id = ids[ids.length - 1];
  execFileSync('xdotool', ['windowfocus', '--sync', id], { env, timeout: 5000 });
  return id;
}

export interface Field {
  /** Its name in LYRVAN_REPAINT_FIELDS. */
  key: 'note' | 'ask' | 'plan' | 'list';
  name: string;
  route: string;
  /** Focuses the field with the caret at its end (in the page). */
  focus: (p: Program) => Promise<void>;
  /** Between rounds: puts the field back as it was, where typing on would change what is measured. */
  reset?: (keys: Keys) => Promise<void>;
}

/** Empties a plain field: its whole text selected, then deleted. */
async function selectAllAndDelete(keys: Keys): Promise<void> {
  await keys.send('ctrl+a');
  await keys.send('BackSpace');
}

export const FIELDS: Field[] = [
  {
    key: 'note',
    name: 'note editor',
    route: '/notes?path=notes/welcome.md',
    focus: async (p) => {
      await p.find('.np-body .bn-editable', 20_000);
      await p.evaluate(() => {
        const f = document.querySelectorAll<HTMLElement>('.np-body .bn-editable')[1];
        f.focus();
        const r = document.createRange();
        r.selectNodeContents(f);
        r.collapse(false);
        getSelection()!.removeAllRanges();
        getSelection()!.addRange(r);
      });
    },
  },
  {
    key: 'ask',
    name: "Ask's composer",
    route: '/ask',
    focus: async (p) => {
      await p.find('.ask-composer textarea', 20_000);
      await p.evaluate(() => document.querySelector<HTMLTextAreaElement>('.ask-composer textarea')!.focus());
    },
    reset: selectAllAndDelete,
  },
  {
    key: 'plan',
    name: "Plan's add field",
    route: '/plan',
    focus: async (p) => {
      await p.find('.pl-group[data-key="todo"] .pl-add', 20_000);
      await p.evaluate(() => document.querySelector<HTMLElement>('.pl-group[data-key="todo"] .pl-add')!.click());
      await p.waitFor('the add field', () => document.activeElement?.classList.contains('pl-addinput'), []);
    },
    reset: selectAllAndDelete,
  },
  {
    key: 'list',
    name: 'list filter',
    route: '/lists?id=reading',
    focus: async (p) => {
      await p.find('.ls3-filter input', 20_000);
      await p.evaluate(() => document.querySelector<HTMLInputElement>('.ls3-filter input')!.focus());
    },
    reset: selectAllAndDelete,
  },
];

/** The minimal WebKitGTK window on one page of its own, up and focused; its page's titles as they come. */
export interface MinimalWindow {
  pid: number;
  titles: string[];
  close(): void;
}

/** Opens `html` in the minimal window (drawn the program's way unless told otherwise), once its title reads "ready". */
export async function openMinimalWindow(exe: string, html: string, programRendering = true): Promise<MinimalWindow> {
  const dir = mkdtempSync(join(tmpdir(), 'bench-minimal-'));
  const page = join(dir, 'page.html');
  writeFileSync(page, html);
  const child = spawn(exe, ['--stay', ...(programRendering ? ['--program-rendering'] : []), '--page', page], { env: process.env, stdio: ['ignore', 'pipe', 'pipe'] });
  const close = () => {
    child.kill();
    rmSync(dir, { recursive: true, force: true });
  };
  let err = '';
  child.stderr!.on('data', (b: Buffer) => (err = (err + b.toString()).slice(-4000)));
  const titles: string[] = [];
  createInterface({ input: child.stdout! }).on('line', (l) => l.startsWith('TITLE ') && titles.push(l.slice(6)));
  try {
    await until('the minimal window', 30_000, () => {
      if (child.exitCode !== null) throw new Error(`the minimal window ended: ${err}`);
      return titles.includes('ready');
    });
    focusWindow(process.env, child.pid!);
    await sleep(2000);
  } catch (e) {
    close();
    throw e;
  }
  return { pid: child.pid!, titles, close };
}

/** The name and the fields after it of /proc/PID/stat (the parent's id is at 2), or null when PID is gone. */
export function statOf(pid: number): string[] | null {
  try {
    const raw = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return [raw.slice(raw.indexOf('(') + 1, raw.lastIndexOf(')')), ...raw.slice(raw.lastIndexOf(')') + 2).split(' ')];
  } catch {
    return null;
  }
}

/** The web processes started below PID (WebKit names them WebKitWebProcess). */
export function webProcesses(root: number): number[] {
  const parent = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = statOf(Number(name));
    if (s) parent.set(Number(name), Number(s[2]));
  }
  const below = [root];
  for (let i = 0; i < below.length; i++) for (const [pid, ppid] of parent) if (ppid === below[i]) below.push(pid);
  return below.filter((pid) => statOf(pid)?.[0].startsWith('WebKitWebProces'));
}
