// What the Memory and Apps bench pages share: a fetch stub that answers some
// paths at once and holds the others until the bench releases them (so a
// timing starts when the answer is handed over, and no network time is
// counted), and the waits a timing ends with.

localStorage.setItem('lyrvan.tok.access', 'bench-token');
localStorage.setItem('lyrvan.tok.expires_at', String(Date.now() + 864e5));
localStorage.setItem('lyrvan.active.org', 'org_bench');

export interface HeldRequest {
  /** Path and query, "/api/mobile/sessions?scope=org". */
  path: string;
  /** Answers the request with this JSON text. */
  release(body: string): void;
}

/** Paths answered at once, with their JSON text. */
export const answers = new Map<string, string>();
const held: HeldRequest[] = [];
let wake: (() => void) | null = null;

window.fetch = (async (input: RequestInfo | URL) => {
  const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, location.href);
  const path = url.pathname + url.search;
  const json = (body: string) => new Response(body, { status: 200, headers: { 'Content-Type': 'application/json' } });
  const now = answers.get(path);
  if (now !== undefined) return json(now);
  return new Promise<Response>((resolve) => {
    held.push({ path, release: (body) => resolve(json(body)) });
    wake?.();
  });
}) as typeof fetch;

/** Forgets the requests still held (a page left behind asked them). */
export function dropHeld(): void {
  held.length = 0;
}

/** The next held request whose path passes `test` (earlier held ones that do not are dropped unanswered). */
export async function heldRequest(test: (path: string) => boolean): Promise<HeldRequest> {
  for (;;) {
    while (held.length) {
      const r = held.shift()!;
      if (test(r.path)) return r;
    }
    await new Promise<void>((r) => (wake = r));
    wake = null;
  }
}

/** A task boundary that is never clamped (unlike nested timers): queued renders have run. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
}

/**
 * The time just after the first paint once `test` holds (checked on every DOM
 * change): the animation frame that draws it, then the task after its paint.
 */
export function paintedWhen(test: () => boolean): Promise<number> {
  return new Promise((resolve) => {
    const done = () => requestAnimationFrame(() => void nextTask().then(() => resolve(performance.now())));
    if (test()) return done();
    const mo = new MutationObserver(() => {
      if (!test()) return;
      mo.disconnect();
      done();
    });
    mo.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
}

/** Typing `text` one character at a time, then deleting it again: the field's values in turn. */
export function typedThenDeleted(text: string): string[] {
  const steps: string[] = [];
  for (let i = 1; i <= text.length; i++) steps.push(text.slice(0, i));
  for (let i = text.length - 1; i >= 0; i--) steps.push(text.slice(0, i));
  return steps;
}

/**
 * One keystroke into `field`, from the input event to the paint after it,
 * between the marks `<mark>-start` and `<mark>-end`.
 */
export async function keystroke(field: HTMLInputElement, value: string, mark: string): Promise<number> {
  await paintedWhen(() => true);
  performance.mark(`${mark}-start`);
  const t0 = performance.now();
  field.value = value;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  await nextTask();
  const t1 = await paintedWhen(() => true);
  performance.mark(`${mark}-end`);
  return t1 - t0;
}
