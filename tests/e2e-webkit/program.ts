// The real program (or MiniBrowser, for a probe page) driven through
// WebKitWebDriver, with the helpers of the WebKit lane: find by CSS, text or
// role, click, type, press keys, wait, read the page, screenshots. Every
// WebDriver call and every start is bounded; what a start launched is ended
// with it. Tests use it through lane.ts; benchmarks use it directly.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { SAMPLE_PERSONAL_TOKEN } from '../fake-service/identity.mjs';
import type { FakeService } from '../fake-service/server.mjs';
import { POLL_SCRIPT, describeTarget, toWire, type Target } from './targets';
import { ELEMENT_KEY, Session, WebDriverError, chord, newSession, waitForDriver, type ElementRef } from './webdriver';

export { byRole, byText, type Target } from './targets';
export type { ElementRef } from './webdriver';

export const REPO = resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const OUT_DIR = join(REPO, 'tests/e2e-webkit/out');
export const SAMPLE_TOKEN = SAMPLE_PERSONAL_TOKEN;
export const APP_ID = 'io.lyrvan.desktop';
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

/** The environment variable that marks a start's processes. */
const MARK = 'LYRVAN_WEBKIT_TEST';

/** Bound of a program start: the driver launches it and the session attaches. */
export const START_TIMEOUT_MS = 60_000;
/** Default bound of waiting for something on the page. */
export const WAIT_TIMEOUT_MS = 15_000;

export function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => ok(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Processes whose parent is PID (from /proc). */
function childrenOf(pid: number): number[] {
  const out: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(name));
    } catch {
      // Gone meanwhile.
    }
  }
  return out;
}

const alive = (pid: number) => {
  try {
    process.kill(pid, 0);
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
};

/**
 * Processes that carry MARK (or a mark of a folder below it) in their
 * environment: a start's program and its WebKit processes (which outlive the
 * program briefly), or only the latter.
 */
function marked(mark: string, webOnly: boolean): number[] {
  const out: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (webOnly && !/\/webkit2gtk-4\.1\/WebKit/.test(readlinkSync(`/proc/${name}/exe`))) continue;
      if (readFileSync(`/proc/${name}/environ`, 'latin1').split('\0').some((v) => v === mark || v.startsWith(mark + '/'))) out.push(Number(name));
    } catch {
      // Not ours to read, or gone.
    }
  }
  return out;
}

/** Ends every process started on ROOT's folders or below, by their mark. */
export function killStartedIn(root: string): void {
  const mark = `${MARK}=${root}`;
  for (const p of marked(mark, false)) {
    try {
      process.kill(p, 'SIGKILL');
    } catch {
      // Gone meanwhile.
    }
  }
}

async function until(check: () => boolean, timeoutMs: number): Promise<boolean> {
  const end = performance.now() + timeoutMs;
  while (performance.now() < end) {
    if (check()) return true;
    await sleep(50);
  }
  return check();
}

/** The standard streams of a process, kept (the last MiB) for the test output. */
class Captured {
  private text = '';
  attach(child: ChildProcess) {
    const add = (b: Buffer) => {
      this.text += b.toString('utf8');
      if (this.text.length > 1 << 20) this.text = this.text.slice(-(1 << 19));
    };
    child.stdout?.on('data', add);
    child.stderr?.on('data', add);
  }
  get value() {
    return this.text;
  }
}

/**
 * A WebKitWebDriver of its own. It stays in the runner's process group, so
 * the time limit of run.sh ends it with everything it started.
 */
export class Driver {
  readonly output = new Captured();
  private constructor(
    readonly url: string,
    private readonly child: ChildProcess,
  ) {}

  /** A driver that launches browsers itself, or with TARGET ("127.0.0.1:port") attaches to one that runs. */
  static async start(env: NodeJS.ProcessEnv, target?: string): Promise<Driver> {
    const port = await freePort();
    const args = [`--port=${port}`, ...(target ? [`--target=${target}`] : [])];
    const child = spawn('WebKitWebDriver', args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const d = new Driver(`http://127.0.0.1:${port}`, child);
    d.output.attach(child);
    try {
      await waitForDriver(d.url, 10_000);
    } catch (err) {
      d.kill();
      throw err;
    }
    return d;
  }

  get pid() {
    return this.child.pid!;
  }

  /** Ends what the driver started (the browser it launched), then the driver. */
  kill() {
    const pid = this.child.pid;
    if (!pid || this.child.exitCode !== null) return;
    for (const p of [...childrenOf(pid), pid]) {
      try {
        process.kill(p, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
  }
}

type Evaluated = { ok: unknown } | { error: string };

/**
 * An async script body: answers true once the element's box is the same in
 * three looks 30 ms apart (or after 2 s), false when it left the page.
 */
const SETTLE_SCRIPT = `const [el, done] = arguments;
const end = performance.now() + 2000;
let last = '';
let same = 0;
const step = () => {
  if (!el.isConnected) { done(false); return; }
  const r = el.getBoundingClientRect();
  const box = [r.x, r.y, r.width, r.height].join();
  same = box === last ? same + 1 : 0;
  last = box;
  if (same >= 2 || performance.now() > end) done(true); else setTimeout(step, 30);
};
step();`;

/** The page went away under a waiting script (a reload or a navigation). */
const interrupted = (err: unknown) => err instanceof WebDriverError && (err.code === 'no such frame' || /unload|navigat/i.test(err.message));
/** An element the script found was removed before the driver could answer it. */
const staleAnswer = (err: unknown) => err instanceof WebDriverError && err.code === 'stale element reference';

/**
 * Runs a waiting script again when a page load interrupts it, or when what
 * it found went away before its answer was made, until DEADLINE (ms on the monotonic clock).
 */
async function acrossLoads<T>(deadline: number, run: (leftMs: number) => Promise<T>): Promise<T> {
  for (;;) {
    try {
      return await run(Math.max(0, Math.round(deadline - performance.now())));
    } catch (err) {
      if (!(interrupted(err) || staleAnswer(err)) || performance.now() > deadline) throw err;
      await sleep(50);
    }
  }
}

/** What the lane's page helpers need: a session. The program and a MiniBrowser page both are one. */
export class DrivenPage {
  constructor(
    /** The WebDriver session, for what the helpers below do not cover. */
    public session: Session,
    readonly name: string,
  ) {}

  /**
   * Runs FN in the page with ARGS (JSON values or elements) and answers its
   * result, awaiting a promise. FN is sent as source text: it may use only its
   * parameters.
   */
  async evaluate<T, A extends unknown[]>(fn: (...args: A) => T | Promise<T>, ...args: A): Promise<T> {
    const body = `const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, -1);
Promise.resolve().then(() => (${fn.toString()}).apply(null, args))
  .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));`;
    const r = await this.session.executeAsync<Evaluated>(body, args, WAIT_TIMEOUT_MS + 5_000);
    if ('error' in r) throw new Error(`in the page: ${r.error}`);
    return r.ok as T;
  }

  /**
   * Waits until FN (run in the page every 25 ms) answers a truthy value and
   * answers it; fails after TIMEOUT_MS naming WHAT.
   */
  async waitFor<T, A extends unknown[]>(what: string, fn: (...args: A) => T, args: A, timeoutMs = WAIT_TIMEOUT_MS): Promise<T> {
    const body = `const done = arguments[arguments.length - 1];
const [args, timeoutMs] = [arguments[0], arguments[1]];
const fn = ${fn.toString()};
const end = performance.now() + timeoutMs;
const step = () => {
  let v;
  try { v = fn.apply(null, args); } catch (e) { done({ error: String(e && e.stack || e) }); return; }
  if (v || performance.now() > end) done({ ok: v || null }); else setTimeout(step, 25);
};
step();`;
    const r = await acrossLoads(performance.now() + timeoutMs, (left) => this.session.executeAsync<Evaluated>(body, [args, left], left + 5_000));
    if ('error' in r) throw new Error(`in the page, waiting for ${what}: ${r.error}`);
    if (!r.ok) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    return r.ok as T;
  }

  /** Every visible element that TARGET matches now (none is no error). */
  async findAll(target: Target): Promise<ElementRef[]> {
    return this.search(target, 0);
  }

  /** The first visible element TARGET matches, waiting for it up to TIMEOUT_MS. */
  async find(target: Target, timeoutMs = WAIT_TIMEOUT_MS): Promise<ElementRef> {
    const found = await this.search(target, timeoutMs);
    if (!found.length) throw new Error(`nothing visible matches ${describeTarget(target)} after ${timeoutMs} ms`);
    return found[0];
  }

  /** Waits until nothing visible matches TARGET. */
  async gone(target: Target, timeoutMs = WAIT_TIMEOUT_MS): Promise<void> {
    const r = await acrossLoads(performance.now() + timeoutMs, (left) =>
      this.session.executeAsync<{ gone?: boolean; error?: string }>(POLL_SCRIPT, [toWire(target), left, 'gone'], left + 5_000),
    );
    if (r.error) throw new Error(`searching ${describeTarget(target)}: ${r.error}`);
    if (!r.gone) throw new Error(`${describeTarget(target)} still shows after ${timeoutMs} ms`);
  }

  private async search(target: Target, timeoutMs: number): Promise<ElementRef[]> {
    const r = await acrossLoads(performance.now() + timeoutMs, (left) =>
      this.session.executeAsync<{ found?: ElementRef[]; error?: string }>(POLL_SCRIPT, [toWire(target), left, 'found'], left + 5_000),
    );
    if (r.error) throw new Error(`searching ${describeTarget(target)}: ${r.error}`);
    return r.found ?? [];
  }

  private async element(target: Target | ElementRef): Promise<ElementRef> {
    return typeof target === 'object' && ELEMENT_KEY in target ? (target as ElementRef) : this.find(target as Target);
  }

  /**
   * A real click (pointer events from the driver) in the middle of the
   * element, once its box has stopped moving: a click aimed while a load
   * above it shifts the layout would land beside it. An element found by
   * TARGET that is replaced meanwhile is looked for again.
   */
  async click(target: Target | ElementRef): Promise<void> {
    const byRef = typeof target === 'object' && ELEMENT_KEY in target;
    const end = performance.now() + WAIT_TIMEOUT_MS;
    for (;;) {
      const el = await this.element(target);
      const settled = await this.session.executeAsync<boolean>(SETTLE_SCRIPT, [el]).catch((err: unknown) => {
        if (staleAnswer(err)) return false;
        throw err;
      });
      if (settled || byRef || performance.now() > end) {
        await this.session.click(el);
        return;
      }
    }
  }

  /**
   * Gives the element the focus and presses KEY on it, as a keyboard user
   * does. Under CSS zoom (the text-size buttons) WebKit reports element boxes
   * that its own hit test does not use, so a driver click lands beside them;
   * this does not depend on boxes.
   */
  async activate(target: Target | ElementRef, key = 'Enter'): Promise<void> {
    await this.session.execute('arguments[0].focus();', [await this.element(target)]);
    await this.press(key);
  }

  /** Types TEXT into the element (it takes the focus first), after what it holds. */
  async type(target: Target | ElementRef, text: string): Promise<void> {
    await this.session.sendKeys(await this.element(target), text);
  }

  /** Empties a field, then types TEXT into it. */
  async fill(target: Target | ElementRef, text: string): Promise<void> {
    const el = await this.element(target);
    await this.session.clear(el);
    await this.session.sendKeys(el, text);
  }

  /** Key chords to the focused element, one after the other: "Control+k", "Enter", "Shift+Tab". */
  async press(...chords: string[]): Promise<void> {
    for (const c of chords) await this.session.keys(chord(c));
  }

  /** The trimmed text of the first element TARGET matches (waiting for it). */
  async text(target: Target | ElementRef): Promise<string> {
    const el = await this.element(target);
    return this.session.execute<string>('return (arguments[0].textContent || "").replace(/\\s+/g, " ").trim();', [el]);
  }

  /** The trimmed texts of every visible element TARGET matches now. */
  async texts(target: Target): Promise<string[]> {
    const els = await this.findAll(target);
    return this.session.execute<string[]>('return Array.from(arguments).map((e) => (e.textContent || "").replace(/\\s+/g, " ").trim());', els);
  }

  /** Sets the hash route ("/home", "/plan?view=board") and waits until the page shows it. */
  async route(path: string): Promise<void> {
    await this.evaluate((p: string) => {
      location.hash = '#' + p;
    }, path);
    await this.waitFor('the route ' + path, (p: string) => location.hash === '#' + p, [path]);
  }

  /** The window as a PNG under tests/e2e-webkit/out/; answers its path. */
  async screenshot(label: string): Promise<string> {
    mkdirSync(OUT_DIR, { recursive: true });
    const path = join(OUT_DIR, `${this.name}-${label}.png`.replace(/[^\w.-]+/g, '-'));
    writeFileSync(path, await this.session.screenshot());
    return path;
  }
}

export interface StartOptions {
  /** Runs before the program starts (for example, service switches or data). */
  arrange?: (service: FakeService) => void;
  /** WebKit's mock microphone, camera and screen in place of the machine's (which a test machine lacks). */
  mockCaptureDevices?: boolean;
  /**
   * The lane starts the program itself and the driver attaches to it, so the
   * test can signal it and read its exit status (`exited`); such a start
   * cannot restart.
   */
  own?: boolean;
}

/** Whether something listens at ADDRESS ("127.0.0.1:port"). */
function listening(address: string): Promise<boolean> {
  const [host, port] = address.split(':');
  return new Promise((ok) => {
    const s = connect({ host, port: Number(port) });
    s.once('connect', () => {
      s.destroy();
      ok(true);
    });
    s.once('error', () => ok(false));
  });
}

/** The visible windows of PID named as the program's, with whether each is a dialog. */
function windowsOf(env: NodeJS.ProcessEnv, pid: number): Array<{ id: string; dialog: boolean }> {
  let ids: string[];
  try {
    const args = ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Lyrvan Desktop$'];
    ids = execFileSync('xdotool', args, { env, encoding: 'utf8', timeout: 5_000, stdio: ['ignore', 'pipe', 'ignore'] }).split('\n').filter(Boolean);
  } catch {
    return [];
  }
  return ids.map((id) => {
    let type = '';
    try {
      type = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { env, encoding: 'utf8', timeout: 5_000, stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      // Gone meanwhile.
    }
    return { id, dialog: type.includes('_NET_WM_WINDOW_TYPE_DIALOG') };
  });
}

/** The real program under WebDriver, with its service and its own folders. */
export class Program extends DrivenPage {
  /** When this start was asked of the driver, which launched the program then (epoch ms). */
  launchedAt = 0;

  /** An own start's exit status once it ended (a signal's name when a signal ended it). */
  readonly exited: Promise<number | string | null>;

  private constructor(
    session: Session,
    name: string,
    readonly service: FakeService,
    private readonly driver: Driver,
    readonly env: NodeJS.ProcessEnv,
    readonly root: string,
    private readonly exe: string,
    private readonly args: string[],
    private readonly child?: ChildProcess,
    private readonly childOutput?: Captured,
  ) {
    super(session, name);
    this.exited = child
      ? new Promise((ok) => {
          if (child.exitCode !== null || child.signalCode !== null) ok(child.exitCode ?? child.signalCode);
          else child.once('exit', (code, signal) => ok(code ?? signal));
        })
      : Promise.resolve(null);
  }

  static async start(exe: string, name: string, root: string, service: FakeService, options: StartOptions = {}): Promise<Program> {
    const args = options.mockCaptureDevices ? ['--mock-capture-devices'] : [];
    const env = testEnv(root);
    if (options.own) return Program.startOwn(exe, name, root, service, env, args);
    const driver = await Driver.start(env);
    try {
      const { session, launchedAt } = await attach(driver, exe, name, args);
      const program = new Program(session, name, service, driver, env, root, exe, args);
      program.launchedAt = launchedAt;
      return program;
    } catch (err) {
      driver.kill();
      throw new Error(`${String(err)}\nthe program's standard error, last lines:\n${driver.output.value.slice(-6000)}`);
    }
  }

  /** The program as the lane's own child, given an inspector address as the driver would give it; the driver attaches. */
  private static async startOwn(exe: string, name: string, root: string, service: FakeService, env: NodeJS.ProcessEnv, args: string[]): Promise<Program> {
    const inspector = `127.0.0.1:${await freePort()}`;
    const launchedAt = Date.now();
    const child = spawn(exe, ['--automation', ...args], { env: { ...env, WEBKIT_INSPECTOR_SERVER: inspector }, stdio: ['ignore', 'pipe', 'pipe'] });
    const output = new Captured();
    output.attach(child);
    let driver: Driver | undefined;
    try {
      const end = performance.now() + START_TIMEOUT_MS;
      while (!(await listening(inspector))) {
        if (child.exitCode !== null || performance.now() > end) throw new Error(`the program's inspector did not come up (exit ${child.exitCode})`);
        await sleep(50);
      }
      driver = await Driver.start(env, inspector);
      const session = await newSession(driver.url, { timeouts: { script: 30_000, pageLoad: 30_000, implicit: 0 } }, START_TIMEOUT_MS);
      await new DrivenPage(session, name).waitFor('the page to render', () => !!document.querySelector('#app')?.firstElementChild, [], 30_000);
      const program = new Program(session, name, service, driver, env, root, exe, args, child, output);
      program.launchedAt = launchedAt;
      return program;
    } catch (err) {
      driver?.kill();
      child.kill('SIGKILL');
      throw new Error(`${String(err)}\nthe program's standard error, last lines:\n${output.value.slice(-6000)}`);
    }
  }

  /** The program's process (the driver's child, or the lane's own), while it runs. */
  get pid(): number | undefined {
    if (this.child) return this.child.exitCode === null && this.child.signalCode === null ? this.child.pid : undefined;
    return childrenOf(this.driver.pid).find(alive);
  }

  /** Everything the driver and the program wrote to their standard streams. */
  get output(): string {
    return (this.childOutput?.value ?? '') + this.driver.output.value;
  }

  /**
   * Closes the main window (or the X window WINDOW_ID) as a window manager
   * does (WM_DELETE_WINDOW, what its close button and Alt+F4 send); does not
   * wait for anything.
   */
  closeAsWindowManager(windowId?: string): void {
    const pid = this.pid;
    const id = windowId ?? (pid === undefined ? undefined : windowsOf(this.env, pid).find((w) => !w.dialog)?.id);
    if (!id) throw new Error('the program shows no main window');
    execFileSync(join(dirname(this.exe), 'tests/native/shell/x11-close-window'), [id], { env: this.env, timeout: 5_000 });
  }

  /** Sends SIGNAL to the program. */
  signal(signal: NodeJS.Signals): void {
    const pid = this.pid;
    if (pid === undefined) throw new Error('the program is not running');
    process.kill(pid, signal);
  }

  /** Waits until the program has ended; false when it still runs after TIMEOUT_MS. */
  async ended(timeoutMs = 20_000): Promise<boolean> {
    return until(() => this.pid === undefined, timeoutMs);
  }

  /** Waits for the question a close asks when changes could not be saved: a dialog window of the program. */
  async waitForCloseQuestion(timeoutMs = WAIT_TIMEOUT_MS): Promise<void> {
    const shows = () => {
      const pid = this.pid;
      return pid !== undefined && windowsOf(this.env, pid).some((w) => w.dialog);
    };
    if (!(await until(shows, timeoutMs))) throw new Error(`no close question after ${timeoutMs} ms`);
  }

  /** Whether that question shows now. */
  closeQuestionShows(): boolean {
    const pid = this.pid;
    return pid !== undefined && windowsOf(this.env, pid).some((w) => w.dialog);
  }

  /** The question as a PNG under tests/e2e-webkit/out/; answers its path. */
  closeQuestionShot(label: string): string {
    const dialog = windowsOf(this.env, this.pid!).find((w) => w.dialog);
    if (!dialog) throw new Error('no close question shows');
    mkdirSync(OUT_DIR, { recursive: true });
    const path = join(OUT_DIR, `${this.name}-${label}.png`.replace(/[^\w.-]+/g, '-'));
    execFileSync('import', ['-window', dialog.id, path], { env: this.env, timeout: 10_000 });
    return path;
  }

  /**
   * Answers the question with the keyboard, as a user does: Enter takes the
   * default ("Keep open"), Alt+A "Close anyway".
   */
  async answerCloseQuestion(choice: 'Keep open' | 'Close anyway'): Promise<void> {
    const dialog = windowsOf(this.env, this.pid!).find((w) => w.dialog);
    if (!dialog) throw new Error('no close question shows');
    const run = (...args: string[]) => execFileSync('xdotool', args, { env: this.env, timeout: 5_000 });
    try {
      run('windowfocus', '--sync', dialog.id);
    } catch {
      run('windowfocus', dialog.id);
    }
    run('key', choice === 'Keep open' ? 'Return' : 'alt+a');
    if (!(await until(() => !this.closeQuestionShows(), WAIT_TIMEOUT_MS))) throw new Error('the close question stays after its answer');
  }

  /**
   * Holds the page's script in an endless loop from its next turn on: the
   * page answers nothing any more, so only the helpers that work outside it
   * (closing, signals, waiting for the end) may follow.
   */
  async holdPage(): Promise<void> {
    await this.evaluate(() => {
      setTimeout(() => {
        for (;;) {
          // held
        }
      }, 0);
    });
  }

  /** The per-user data folder of the program ($XDG_DATA_HOME/io.lyrvan.desktop). */
  get dataDir(): string {
    return join(this.env.XDG_DATA_HOME!, APP_ID);
  }

  /**
   * The login screen's "Connect with an access token", with this test's
   * service as the API base; waits for the workspace.
   */
  async connectWithToken(token = SAMPLE_TOKEN): Promise<void> {
    await this.click({ text: 'Connect with an access token' });
    await this.type('#login-token', token);
    await this.type('#login-base', this.service.url);
    await this.click({ role: 'button', name: 'Connect' });
    await this.find('.plx-shell .plx-topbar', 30_000);
  }

  /** A value of the program's credential store (the Secret Service), or null. */
  secret(key: string): string | null {
    try {
      return execFileSync('secret-tool', ['lookup', 'service', APP_ID, 'user', key], { env: this.env, encoding: 'utf8', timeout: 10_000 });
    } catch {
      return null;
    }
  }

  /**
   * Closes the main window as the user would and waits (bounded) until the
   * program and its web processes have ended, so its storage is on disk.
   */
  async close(): Promise<void> {
    const pid = this.pid;
    await this.session.closeWindow().catch(() => {});
    const ended = pid === undefined || (await until(() => !alive(pid), 15_000));
    await this.session.delete(5_000).catch(() => {});
    if (!ended && pid !== undefined) process.kill(pid, 'SIGKILL');
    await until(() => marked(this.mark, true).length === 0, 10_000);
  }

  private get mark() {
    return `${MARK}=${this.root}`;
  }

  /** Closes the program and starts it again on the same folders. */
  async restart(): Promise<void> {
    if (this.child) throw new Error('a start of the lane\'s own cannot restart');
    await this.close();
    const { session, launchedAt } = await attach(this.driver, this.exe, this.name, this.args);
    this.session = session;
    this.launchedAt = launchedAt;
  }

  /** Ends what is left: the session, the program, the driver. */
  async end(): Promise<void> {
    if (this.pid !== undefined) await this.close().catch(() => {});
    this.child?.kill('SIGKILL');
    this.driver.kill();
    killStartedIn(this.root);
  }
}

/** A session with the program: the driver starts it with --automation; waits for the page to render. */
async function attach(driver: Driver, exe: string, name: string, args: string[] = []): Promise<{ session: Session; launchedAt: number }> {
  const launchedAt = Date.now();
  const session = await newSession(
    driver.url,
    { 'webkitgtk:browserOptions': { binary: exe, args: ['--automation', ...args] }, timeouts: { script: 30_000, pageLoad: 30_000, implicit: 0 } },
    START_TIMEOUT_MS,
  ).catch((err: unknown) => {
    throw new Error(`the program did not come up under WebDriver: ${String(err)}`);
  });
  await new DrivenPage(session, name).waitFor('the page to render', () => !!document.querySelector('#app')?.firstElementChild, [], 30_000);
  return { session, launchedAt };
}

/** A page in MiniBrowser (WebKitGTK without our shell), for probe pages served over http. */
export class BrowserPage extends DrivenPage {
  constructor(
    session: Session,
    name: string,
    private readonly driver: Driver,
    private readonly root: string,
  ) {
    super(session, name);
  }

  static async open(url: string, name: string, root: string): Promise<BrowserPage> {
    const env = testEnv(root);
    // MiniBrowser makes no such choice: it draws as the program does on the
    // software GL of these machines, without compositing, unless asked to
    // composite.
    if (!process.env.LYRVAN_WEBKIT_COMPOSITING) env.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
    const driver = await Driver.start(env);
    try {
      const session = await newSession(
        driver.url,
        { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] }, timeouts: { script: 30_000, pageLoad: 30_000, implicit: 0 } },
        START_TIMEOUT_MS,
      );
      await session.navigate(url);
      return new BrowserPage(session, name, driver, root);
    } catch (err) {
      driver.kill();
      throw err;
    }
  }

  /**
   * Runs FN(probe, ARG) in a page built with tests/e2e/probe.ts (see
   * tests/e2e/harness.ts buildPage): PROBE is that module, live in the page.
   */
  async probe<T, A = null>(fn: (probe: any, arg: A) => T | Promise<T>, arg?: A): Promise<T> { // eslint-disable-line @typescript-eslint/no-explicit-any
    const body = `const done = arguments[arguments.length - 1];
import('/assets/probe.js').then((probe) => (${fn.toString()})(probe, arguments[0]))
  .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));`;
    const r = await this.session.executeAsync<Evaluated>(body, [arg ?? null], WAIT_TIMEOUT_MS + 5_000);
    if ('error' in r) throw new Error(`in the probe page: ${r.error}`);
    return r.ok as T;
  }

  async end(): Promise<void> {
    await this.session.delete(5_000).catch(() => {});
    this.driver.kill();
    killStartedIn(this.root);
  }
}

/** Fresh folders below ROOT and the environment of one test's driver and program. */
export function testEnv(root: string): NodeJS.ProcessEnv {
  const dirs = { HOME: 'home', XDG_CONFIG_HOME: 'config', XDG_DATA_HOME: 'data', XDG_CACHE_HOME: 'cache', XDG_STATE_HOME: 'state', XDG_RUNTIME_DIR: 'runtime' };
  const env: NodeJS.ProcessEnv = { ...process.env };
  for (const [k, d] of Object.entries(dirs)) {
    mkdirSync(join(root, d), { recursive: true, mode: 0o700 });
    env[k] = join(root, d);
  }
  // No accessibility bus: nothing here reads it, and starting it costs the start.
  env.NO_AT_BRIDGE = '1';
  // The program picks how it draws by what the machine offers, as it does
  // for its users; LYRVAN_WEBKIT_COMPOSITING=1 makes it composite anyway.
  if (process.env.LYRVAN_WEBKIT_COMPOSITING) env.LYRVAN_GPU = 'on';
  // Marks what this start runs, down to the web processes, which outlive the
  // program briefly.
  env[MARK] = root;
  return env;
}
