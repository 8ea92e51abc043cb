// Server-sent events as the service sends them: blocks separated by a pair of
// line feeds, the "data: " lines of one block joined by a line feed form one
// event. Other fields ("event:", "id:", "retry:", comments) are ignored, a block
// without a data line yields nothing, and text after the last pair of line
// feeds when the body ends is dropped (an event cut off mid-way).

/** The event of one block (the text between two pairs of line feeds), or null. */
function blockData(buf: string, start: number, end: number): string | null {
  // Common case: one "data: " line and nothing else.
  if (buf.startsWith('data: ', start)) {
    const nl = buf.indexOf('\n', start);
    if (nl === -1 || nl >= end) return buf.slice(start + 6, end);
  }
  let out: string | null = null;
  let lineStart = start;
  while (lineStart <= end) {
    let nl = buf.indexOf('\n', lineStart);
    if (nl === -1 || nl > end) nl = end;
    if (buf.startsWith('data: ', lineStart)) {
      const line = buf.slice(lineStart + 6, nl);
      out = out === null ? line : out + '\n' + line;
    }
    lineStart = nl + 1;
  }
  return out;
}

/** Cuts decoded text into events; feed it text in order, in pieces of any size. */
export class EventStreamSplitter {
  private buf = '';

  /** Appends text and pushes every event it completes onto `out`. */
  push(text: string, out: string[]): void {
    if (!text) return;
    // A pair of line feeds may straddle the previous piece and this one.
    const scanFrom = this.buf.length > 0 ? this.buf.length - 1 : 0;
    const buf = this.buf + text;
    let start = 0;
    let at = buf.indexOf('\n\n', scanFrom);
    while (at !== -1) {
      const data = blockData(buf, start, at);
      if (data !== null) out.push(data);
      start = at + 2;
      at = buf.indexOf('\n\n', start);
    }
    this.buf = start === 0 ? buf : buf.slice(start);
  }

  /** Text held back: the start of an event whose end has not arrived. */
  get pending(): string {
    return this.buf;
  }
}

/** Reads a response body as events, one string per event, in order. */
export async function* readEventStream(body: ReadableStream<Uint8Array>): AsyncGenerator<string, void, undefined> {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  const splitter = new EventStreamSplitter();
  const ready: string[] = [];
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        splitter.push(decoder.decode(), ready);
        finished = true;
      } else if (value) {
        splitter.push(decoder.decode(value, { stream: true }), ready);
      }
      for (let i = 0; i < ready.length; i++) yield ready[i];
      ready.length = 0;
      if (finished) return;
    }
  } finally {
    if (finished) reader.releaseLock();
    else reader.cancel().catch(() => {});
  }
}
