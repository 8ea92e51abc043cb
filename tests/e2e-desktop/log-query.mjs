// Reads the local service's request log (JSON on standard input) and answers
// one question about the sign-in requests in it:
//   count METHOD PATH      how many requests (PATH may end in "*")
//   exchange               checks the last token request: an authorisation-
//                          code grant of the desktop client whose verifier
//                          hashes (S256) to the challenge of the last
//                          authorisation request; prints "ok" or what is wrong
//   me-bearer              the bearer token of the last GET /api/mobile/me
//                          that followed the last token request (or of the
//                          last one at all when there was none)
//   api-with TOKEN         how many requests other than GET /api/mobile/me
//                          went to /api/ with this bearer token
import { createHash } from 'node:crypto';

const [question, ...args] = process.argv.slice(2);
const chunks = [];
for await (const c of process.stdin) chunks.push(c);
const log = JSON.parse(Buffer.concat(chunks).toString('utf8') || '[]');

const matches = (path, pattern) => (pattern.endsWith('*') ? path.startsWith(pattern.slice(0, -1)) : path === pattern);
const s256 = (v) => createHash('sha256').update(v, 'utf8').digest('base64url');
const bearer = (e) => /^Bearer (.+)$/.exec(e.headers.authorization || '')?.[1] ?? '';
const lastIndex = (pred) => log.findLastIndex(pred);

function exchange() {
  const t = lastIndex((e) => e.method === 'POST' && e.path === '/oauth2/token');
  const a = lastIndex((e) => e.method === 'GET' && e.path === '/oauth2/authorize');
  if (t < 0) return 'no token request';
  if (a < 0 || a > t) return 'no authorisation request before the token request';
  const form = new URLSearchParams(log[t].body);
  const query = new URLSearchParams(log[a].query);
  const want = {
    grant_type: 'authorization_code',
    client_id: 'lyrvan-desktop',
    redirect_uri: 'lyrvan://auth/callback',
  };
  for (const [k, v] of Object.entries(want)) if (form.get(k) !== v) return `${k} is ${form.get(k)}`;
  if (query.get('code_challenge_method') !== 'S256') return 'the challenge is not S256';
  const verifier = form.get('code_verifier') || '';
  if (verifier.length !== 64) return `a verifier of ${verifier.length} characters`;
  if (s256(verifier) !== query.get('code_challenge')) return 'the verifier does not match the challenge';
  if (log[t].status !== 200) return `the token request was answered ${log[t].status}`;
  return 'ok';
}

function meBearer() {
  const t = lastIndex((e) => e.method === 'POST' && e.path === '/oauth2/token');
  const me = log.filter((e, i) => i > t && e.method === 'GET' && e.path === '/api/mobile/me');
  return me.length ? bearer(me[me.length - 1]) : '';
}

switch (question) {
  case 'count':
    console.log(log.filter((e) => e.method === args[0] && matches(e.path, args[1])).length);
    break;
  case 'exchange':
    console.log(exchange());
    break;
  case 'me-bearer':
    console.log(meBearer());
    break;
  case 'api-with':
    console.log(log.filter((e) => e.path.startsWith('/api/') && e.path !== '/api/mobile/me' && e.method !== 'OPTIONS' && bearer(e) === args[0]).length);
    break;
  default:
    console.error(`unknown question ${question}`);
    process.exit(2);
}
