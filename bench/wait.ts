// Waiting in a bench script (Node): a pause, and a condition polled until it
// holds or its time is up.

export const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

type Probe<T> = () => T | undefined | null | false | Promise<T | undefined | null | false>;

/** Polls PROBE every EVERY ms until it answers a truthy value; fails after MS. */
export async function until<T>(what: string, ms: number, probe: Probe<T>, every = 50): Promise<T> {
  const end = performance.now() + ms;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}
