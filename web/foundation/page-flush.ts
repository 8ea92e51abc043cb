// What must be written before the page goes: an organisation switch reloads
// it, and the desktop shell asks before one of its windows closes. Surfaces
// register two kinds of work:
//
//   registerCommit(fn)  a field being typed, committed as leaving it would
//                       (the list cell in edit, for instance); runs first,
//                       synchronously, so its text joins the flushes below
//   registerFlush(fn)   writes still waiting (the save queue, the plan's
//                       metadata writes); resolves false, or rejects, when
//                       something could not be written
//
//   const saved = await flushEverything();   // true: nothing is left unsaved

const commits = new Set<() => void>();
const flushes = new Set<() => Promise<unknown>>();

/** Registers a field's commit for the next flush; the answer unregisters it. */
export function registerCommit(commit: () => void): () => void {
  commits.add(commit);
  return () => commits.delete(commit);
}

/**
 * Registers work that must end before the page goes (unsaved edits); it
 * resolves false or rejects when something could not be written. The answer
 * unregisters it.
 */
export function registerFlush(flush: () => Promise<unknown>): () => void {
  flushes.add(flush);
  return () => flushes.delete(flush);
}

/**
 * Commits every field being typed, then runs every registered flush; resolves
 * true once all of them wrote what they had, false when one could not. With
 * LIMIT_MS it resolves false when they take longer.
 */
export function flushEverything(limitMs?: number): Promise<boolean> {
  for (const commit of [...commits]) {
    try {
      commit();
    } catch {
      // One field's fault keeps no other edit from being sent.
    }
  }
  const running = [...flushes].map((flush) =>
    Promise.resolve()
      .then(flush)
      .then(
        (result) => result !== false,
        () => false,
      ),
  );
  const all = Promise.all(running).then((results) => results.every(Boolean));
  if (limitMs === undefined) return all;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), limitMs);
  });
  return Promise.race([all, limit]).finally(() => clearTimeout(timer));
}
