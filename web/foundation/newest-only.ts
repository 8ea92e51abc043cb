// Answers that can overtake each other (a search typed fast, a folder clicked
// while another still loads, a reopened conversation) are numbered here, so
// that only the newest request's answer is applied.
//
//   const listing = newestOnly();
//   const ticket = listing.begin();
//   const rows = await load();
//   if (ticket.current()) show(rows);

export interface Ticket {
  /** True while no newer request was begun and nothing invalidated this one. */
  current(): boolean;
}

export interface NewestOnly {
  /** Begins a request; every earlier ticket stops being current. */
  begin(): Ticket;
  /** Makes every ticket begun so far stale (a cleared field, a closed drawer, an unmount). */
  invalidate(): void;
  /** Runs `task` under a new ticket: its value when still newest, else `undefined`; a stale failure is swallowed. */
  run<T>(task: () => Promise<T>): Promise<{ current: true; value: T } | { current: false }>;
}

export function newestOnly(): NewestOnly {
  let latest = 0;
  const begin = (): Ticket => {
    const mine = ++latest;
    return { current: () => mine === latest };
  };
  return {
    begin,
    invalidate() {
      latest++;
    },
    async run(task) {
      const ticket = begin();
      try {
        const value = await task();
        return ticket.current() ? { current: true, value } : { current: false };
      } catch (err) {
        if (ticket.current()) throw err;
        return { current: false };
      }
    },
  };
}
