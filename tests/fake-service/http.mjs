// Reply builders and request helpers shared by the route modules.
//
// A handler answers a reply record; the server writes it:
//   { status, headers, body }                      body: string | Buffer | undefined
//   { status, headers, events, chunk }             server-sent events (see sse())

export function json(value, status = 200, headers = {}) {
  return {
    status,
    headers: { 'Content-Type': 'application/json; charset=utf-8', ...headers },
    body: JSON.stringify(value),
  };
}

export function text(body, status = 200, contentType = 'text/plain; charset=utf-8', headers = {}) {
  return { status, headers: { 'Content-Type': contentType, ...headers }, body };
}

export function html(body, status = 200, headers = {}) {
  return text(body, status, 'text/html; charset=utf-8', headers);
}

export function bytes(body, contentType, status = 200, headers = {}) {
  return { status, headers: { 'Content-Type': contentType, ...headers }, body };
}

export function empty(status = 204, headers = {}) {
  return { status, headers, body: undefined };
}

export function redirect(location, status = 302) {
  return { status, headers: { Location: location }, body: undefined };
}

/** An error answer in the service's shape: {"error": code, "message": text}. */
export function error(status, code, message = code) {
  return json({ error: code, message }, status);
}

const GATE = Symbol('stream gate');
const CUT = Symbol('stream cut');

/**
 * Server-sent events, one JSON object per event, framed "data: <json>\n\n".
 * `events` may hold strings, sent as they are (a raw frame, for malformed
 * streams). `chunk` = { size, delayMs } cuts the bytes into pieces of `size`
 * bytes sent `delayMs` apart (the switch `streamChunk` applies the same to
 * every stream).
 */
export function sse(events, { chunk, headers = {} } = {}) {
  return {
    status: 200,
    headers: { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-store', ...headers },
    events,
    chunk,
  };
}

/**
 * A pause point inside a scripted stream: the events before it are sent, then
 * writing waits until the test calls release().
 *   const gate = streamGate();
 *   svc.chat.scripts.push([{ delta: 'Hi' }, gate, { done: true }]);
 *   await gate.reached;  gate.release();
 */
export function streamGate() {
  let arrive;
  let open;
  const reached = new Promise((r) => (arrive = r));
  const opened = new Promise((r) => (open = r));
  return {
    [GATE]: true,
    reached,
    release: () => open(),
    pass() {
      arrive();
      return opened;
    },
  };
}

/** In a scripted stream: the service drops the connection here, without an end. */
export const STREAM_CUT = Object.freeze({ [CUT]: true });

export const isStreamGate = (ev) => !!ev && typeof ev === 'object' && ev[GATE] === true;
export const isStreamCut = (ev) => !!ev && typeof ev === 'object' && ev[CUT] === true;

export function sseFrame(event) {
  return typeof event === 'string' ? event : `data: ${JSON.stringify(event)}\n\n`;
}

/** What is wrong with a value of a body field: null when it is of TYPE ("string", "number", "boolean", "strings"). */
export function typeProblem(value, type) {
  if (type === 'strings') return Array.isArray(value) && value.every((v) => typeof v === 'string') ? null : 'a list of texts';
  if (type === 'number') return typeof value === 'number' && Number.isFinite(value) ? null : 'a number';
  return typeof value === type ? null : `a ${type === 'string' ? 'text' : type}`;
}

/** The first problem of a JSON body: missing or mistyped fields; `optional` fields may be absent, never null. */
export function bodyProblem(body, required, optional = {}) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) return 'the body must be a JSON object';
  for (const [name, type] of Object.entries(required)) {
    if (!(name in body)) return `"${name}" is required`;
    const p = typeProblem(body[name], type);
    if (p) return `"${name}" must be ${p}`;
  }
  for (const [name, type] of Object.entries(optional)) {
    if (!(name in body)) continue;
    const p = typeProblem(body[name], type);
    if (p) return `"${name}" must be ${p}`;
  }
  return null;
}

export function parseCookies(header) {
  const out = {};
  for (const part of (header || '').split(';')) {
    const eq = part.indexOf('=');
    if (eq === -1) continue;
    const name = part.slice(0, eq).trim();
    if (name) out[name] = decodeURIComponent(part.slice(eq + 1).trim());
  }
  return out;
}

export function readBody(req, limit = 32 * 1024 * 1024) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new Error('body too large'));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const TYPES = {
  md: 'text/markdown; charset=utf-8',
  txt: 'text/plain; charset=utf-8',
  json: 'application/json; charset=utf-8',
  csv: 'text/csv; charset=utf-8',
  html: 'text/html; charset=utf-8',
  pdf: 'application/pdf',
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  svg: 'image/svg+xml',
  bmp: 'image/bmp',
  ico: 'image/x-icon',
  avif: 'image/avif',
  js: 'text/javascript; charset=utf-8',
  css: 'text/css; charset=utf-8',
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  pptx: 'application/vnd.openxmlformats-officedocument.presentationml.presentation',
  // What the Files preview shows: text of every kind it reads as text, images, audio.
  markdown: 'text/markdown; charset=utf-8',
  log: 'text/plain; charset=utf-8',
  yaml: 'application/yaml; charset=utf-8',
  yml: 'application/yaml; charset=utf-8',
  toml: 'application/toml; charset=utf-8',
  ini: 'text/plain; charset=utf-8',
  conf: 'text/plain; charset=utf-8',
  env: 'text/plain; charset=utf-8',
  xml: 'application/xml; charset=utf-8',
  sh: 'text/x-shellscript; charset=utf-8',
  sql: 'application/sql; charset=utf-8',
  ts: 'text/plain; charset=utf-8',
  tsx: 'text/plain; charset=utf-8',
  jsx: 'text/plain; charset=utf-8',
  py: 'text/x-python; charset=utf-8',
  mp3: 'audio/mpeg',
  wav: 'audio/wav',
  m4a: 'audio/mp4',
  ogg: 'audio/ogg',
  aac: 'audio/aac',
};

export function contentTypeOf(path) {
  const ext = path.split('.').pop().toLowerCase();
  return TYPES[ext] || 'application/octet-stream';
}
