// A W3C WebDriver client over fetch: the few endpoints the WebKit lane uses,
// each call bounded in time. WebKitWebDriver speaks nothing else.

export const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

/** An element of the page, as WebDriver names it. */
export interface ElementRef {
  [ELEMENT_KEY]: string;
}

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
    this.name = 'WebDriverError';
  }
}

/** Default bound of one command. Commands that wait in the page get their own. */
export const COMMAND_TIMEOUT_MS = 20_000;

// LYRVAN_WEBDRIVER_TRACE=1 prints each command with its time.
const trace = !!process.env.LYRVAN_WEBDRIVER_TRACE;

async function call<T>(url: string, method: string, body: unknown, timeoutMs: number, what: string): Promise<T> {
  const started = Date.now();
  try {
    return await send<T>(url, method, body, timeoutMs, what);
  } finally {
    if (trace) console.log(`webdriver ${what} ${Date.now() - started} ms`);
  }
}

async function send<T>(url: string, method: string, body: unknown, timeoutMs: number, what: string): Promise<T> {
  let res: Response;
  try {
    res = await fetch(url, {
      method,
      headers: body === undefined ? undefined : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (err) {
    const timedOut = err instanceof Error && (err.name === 'TimeoutError' || err.name === 'AbortError');
    throw new WebDriverError(timedOut ? 'timeout' : 'unreachable', `${what}: ${timedOut ? `no answer in ${timeoutMs} ms` : String(err)}`);
  }
  const text = await res.text();
  let parsed: { value?: unknown } = {};
  try {
    parsed = text ? JSON.parse(text) : {};
  } catch {
    throw new WebDriverError('bad answer', `${what}: HTTP ${res.status}, not JSON: ${text.slice(0, 200)}`);
  }
  const value = parsed.value as { error?: string; message?: string } | undefined;
  if (!res.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(value?.error ?? `http ${res.status}`, `${what}: ${value?.error ?? res.status}: ${value?.message ?? text.slice(0, 200)}`);
  }
  return parsed.value as T;
}

/** Waits (bounded) until the driver at `base` answers its status. */
export async function waitForDriver(base: string, timeoutMs = 10_000): Promise<void> {
  const end = performance.now() + timeoutMs;
  for (;;) {
    try {
      await call(`${base}/status`, 'GET', undefined, 1_000, 'status');
      return;
    } catch (err) {
      if (performance.now() > end) throw new WebDriverError('timeout', `the driver at ${base} did not answer in ${timeoutMs} ms (${String(err)})`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
}

export type KeyAction = { type: 'keyDown' | 'keyUp'; value: string };

export class Session {
  constructor(
    readonly driver: string,
    readonly id: string,
  ) {}

  /** One command of the session: `path` below /session/{id}. */
  command<T = unknown>(method: 'GET' | 'POST' | 'DELETE', path: string, body?: unknown, timeoutMs = COMMAND_TIMEOUT_MS): Promise<T> {
    return call<T>(`${this.driver}/session/${this.id}${path}`, method, method === 'POST' ? (body ?? {}) : undefined, timeoutMs, `${method} ${path || '/'}`);
  }

  navigate(url: string, timeoutMs = 30_000): Promise<void> {
    return this.command('POST', '/url', { url }, timeoutMs);
  }

  currentUrl(): Promise<string> {
    return this.command('GET', '/url');
  }

  /** Runs a function body in the page (`arguments` holds ARGS); answers its return value. */
  execute<T = unknown>(body: string, args: unknown[] = [], timeoutMs = COMMAND_TIMEOUT_MS): Promise<T> {
    return this.command<T>('POST', '/execute/sync', { script: body, args }, timeoutMs);
  }

  /** Runs a function body whose last argument is the callback that answers. */
  executeAsync<T = unknown>(body: string, args: unknown[] = [], timeoutMs = COMMAND_TIMEOUT_MS): Promise<T> {
    return this.command<T>('POST', '/execute/async', { script: body, args }, timeoutMs);
  }

  setTimeouts(t: { script?: number; pageLoad?: number; implicit?: number }): Promise<void> {
    return this.command('POST', '/timeouts', t);
  }

  find(css: string): Promise<ElementRef> {
    return this.command('POST', '/element', { using: 'css selector', value: css });
  }

  click(el: ElementRef): Promise<void> {
    return this.command('POST', `/element/${el[ELEMENT_KEY]}/click`);
  }

  clear(el: ElementRef): Promise<void> {
    return this.command('POST', `/element/${el[ELEMENT_KEY]}/clear`);
  }

  sendKeys(el: ElementRef, text: string): Promise<void> {
    return this.command('POST', `/element/${el[ELEMENT_KEY]}/value`, { text });
  }

  /** Key presses through the input source of the session (goes to the focused element). */
  async keys(actions: KeyAction[]): Promise<void> {
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.command('DELETE', '/actions');
  }

  /**
   * The window as a PNG. Drawn in software on a busy machine, a window full of
   * a document can take many seconds: the bound is a guard against a hang.
   */
  async screenshot(timeoutMs = 60_000): Promise<Buffer> {
    return Buffer.from(await this.command<string>('GET', '/screenshot', undefined, timeoutMs), 'base64');
  }

  /** Closes the browsing context (the program's main window). */
  closeWindow(timeoutMs = 10_000): Promise<unknown> {
    return this.command('DELETE', '/window', undefined, timeoutMs);
  }

  delete(timeoutMs = 10_000): Promise<void> {
    return call(`${this.driver}/session/${this.id}`, 'DELETE', undefined, timeoutMs, 'DELETE session');
  }
}

/** Starts a session: the driver launches the browser the capabilities name. */
export async function newSession(driver: string, capabilities: Record<string, unknown>, timeoutMs: number): Promise<Session> {
  const value = await call<{ sessionId: string }>(`${driver}/session`, 'POST', { capabilities: { alwaysMatch: capabilities } }, timeoutMs, 'new session');
  return new Session(driver, value.sessionId);
}

const KEY_NAMES: Record<string, string> = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  Space: ' ',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Delete: '\uE017',
  Meta: '\uE03D',
};

/**
 * The actions of one chord such as "Control+k", "Shift+Tab" or "Enter": the
 * modifiers go down in order, the last key is pressed and released, then the
 * modifiers come up in reverse.
 */
export function chord(spec: string): KeyAction[] {
  const parts = spec === '+' ? ['+'] : spec.split('+').filter(Boolean);
  if (parts.length === 0) throw new Error(`no key in "${spec}"`);
  const value = (name: string) => {
    if (KEY_NAMES[name]) return KEY_NAMES[name];
    if ([...name].length === 1) return name;
    throw new Error(`unknown key "${name}" in "${spec}"`);
  };
  const keys = parts.map(value);
  const last = keys.pop()!;
  return [
    ...keys.map((k) => ({ type: 'keyDown' as const, value: k })),
    { type: 'keyDown', value: last },
    { type: 'keyUp', value: last },
    ...keys.reverse().map((k) => ({ type: 'keyUp' as const, value: k })),
  ];
}
