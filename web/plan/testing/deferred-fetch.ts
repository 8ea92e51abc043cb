// A page `fetch` whose every request waits until the test answers it, so a
// test decides the order in which answers arrive. Requests are kept in the
// order they were sent.
//
//   const net = installDeferredFetch();
//   await net.until(2);                 // two requests sent
//   net.requests[1].answer(200, {...}); // the second answered first
//   net.requests[0].answer(500, 'no');
//   await settle();

import { vi } from 'vitest';

export interface HeldRequest {
  method: string;
  /** Path and query, without the API base. */
  url: string;
  path: string;
  headers: Record<string, string>;
  /** The body as sent. */
  text: string;
  /** The JSON body, parsed; undefined without one. */
  body: any; // eslint-disable-line @typescript-eslint/no-explicit-any
  answered: boolean;
  /** Answers with a status and a JSON body (a text is sent as it is). */
  answer(status?: number, body?: unknown): void;
  /** Fails the request as a network failure does. */
  fail(err?: unknown): void;
}

export interface DeferredFetch {
  requests: HeldRequest[];
  /** Requests of one method and path, in order. */
  of(method: string, path: string): HeldRequest[];
  /** Resolves once `n` requests in all were sent (after letting pending work run). */
  until(n: number): Promise<void>;
  /** Answers every request not answered yet with `answer(200, body)`. */
  answerAll(body?: unknown): void;
}

/** Lets every queued promise reaction and timer of zero delay run. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setTimeout(r, 0));
}

export function installDeferredFetch(): DeferredFetch {
  const requests: HeldRequest[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (url: string, init: RequestInit = {}) =>
        new Promise<Response>((resolve, reject) => {
          const local = url.replace(/^https?:\/\/[^/]+/, '');
          const req: HeldRequest = {
            method: init.method ?? 'GET',
            url: local,
            path: local.split('?')[0],
            headers: (init.headers ?? {}) as Record<string, string>,
            text: typeof init.body === 'string' ? init.body : '',
            body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
            answered: false,
            answer(status = 200, body: unknown = { ok: true }) {
              req.answered = true;
              const text = typeof body === 'string' ? body : JSON.stringify(body);
              resolve(new Response(status === 204 || status === 205 ? null : text, { status }));
            },
            fail(err: unknown = new TypeError('Failed to fetch')) {
              req.answered = true;
              reject(err);
            },
          };
          requests.push(req);
        }),
    ),
  );
  return {
    requests,
    of: (method, path) => requests.filter((r) => r.method === method && r.path === path),
    async until(n) {
      for (let i = 0; i < 200 && requests.length < n; i++) await new Promise((r) => setTimeout(r, 0));
      if (requests.length < n) throw new Error(`expected ${n} requests, saw ${requests.length}: ${requests.map((r) => `${r.method} ${r.url}`).join(', ')}`);
    },
    answerAll(body) {
      for (const r of requests) if (!r.answered) r.answer(200, body);
    },
  };
}
