// Newest request wins: answers that overtake each other are numbered, and only
// the answer of the latest call is applied.
//
//   const latest = newestOnly();
//   const ticket = latest.next();          // before starting a request
//   const hits = await search(text);
//   if (ticket.current()) apply(hits);     // dropped once a newer call began
//
// `wrap` does the same for a function that returns a promise: the wrapped
// function's promise settles only for the newest call and never settles for
// calls that a later one superseded.

export interface Ticket {
  /** True while no later ticket was drawn and the sequence was not cancelled. */
  current(): boolean;
}

export interface NewestOnly {
  /** A new ticket; every earlier one stops being current. */
  next(): Ticket;
  /** Makes every ticket drawn so far stale (for example when a field is cleared). */
  cancel(): void;
  /** `fn` whose answers are delivered only for the newest call. */
  wrap<A extends unknown[], T>(fn: (...args: A) => Promise<T>): (...args: A) => Promise<T>;
}

export function newestOnly(): NewestOnly {
  let latest = 0;
  const self: NewestOnly = {
    next() {
      const mine = ++latest;
      return { current: () => mine === latest };
    },
    cancel() {
      latest++;
    },
    wrap(fn) {
      return (...args) => {
        const ticket = self.next();
        return new Promise((resolve, reject) => {
          fn(...args).then(
            (value) => ticket.current() && resolve(value),
            (err) => ticket.current() && reject(err),
          );
        });
      };
    },
  };
  return self;
}
