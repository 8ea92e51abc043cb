// The assistant's chat stream: POST "/api/desktop/chat" answers server-sent
// events, one JSON object each: the conversation id, a tool call and its
// result, a thought, an action when the question asks for a surface, the answer
// text in pieces, the cited sources, and the end mark.
//
// Answers are canned from the organisation's own vault and plan, so the page
// has something true to show. Tests script exact streams instead:
//   service.chat.scripts.push([{ delta: 'Hi' }, { done: true }]);
// takes the next chat request's answer from the queue (strings are sent as raw
// frames, for malformed streams); service.chat.requests holds every body.
// With `service.data.wireNames = 'alternative'` citations name their file
// `source`, `file` or `doc` instead of `path`.

import { error, sse } from '../http.mjs';
import { planTasks } from '../plan-data.mjs';

const REQUEST_FIELDS = {
  prompt: 'string', chat_id: 'string', llm_id: 'string', project_id: 'string', project: 'string',
  person: 'string', research: 'boolean',
};

function checkRequest(body) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) return 'body must be a JSON object';
  if (typeof body.prompt !== 'string' || !body.prompt.trim()) return 'prompt is required';
  for (const [k, v] of Object.entries(body)) {
    if (REQUEST_FIELDS[k] && typeof v !== REQUEST_FIELDS[k]) return `${k} must be a ${REQUEST_FIELDS[k]}`;
  }
  return null;
}

const titleOf = (text, path) => /^title:\s*(.+)$/m.exec(text)?.[1]?.trim() || /^#\s+(.+)$/m.exec(text)?.[1]?.trim() || path;

const STOP_WORDS = new Set('the and for what who did does about with from that this have has are was were how why when which into our your you say said tell show open'.split(' '));

function words(prompt) {
  return (prompt.toLowerCase().match(/[a-z0-9]{3,}/g) || []).filter((w) => !STOP_WORDS.has(w));
}

/** Vault markdown files that share words with the question, best first. */
function findSources(files, prompt, limit = 3) {
  const want = new Set(words(prompt));
  const scored = [];
  for (const [path, file] of Object.entries(files)) {
    if (!/\.(md|csv|txt)$/.test(path)) continue;
    const text = file.content.toString('utf8');
    const lower = text.toLowerCase();
    let score = 0;
    for (const w of want) if (lower.includes(w) || path.includes(w)) score++;
    if (score) scored.push({ path, text, score });
  }
  scored.sort((a, b) => b.score - a.score || a.path.localeCompare(b.path));
  return scored.slice(0, limit);
}

function excerptOf(text, prompt) {
  const body = text.replace(/^---[\s\S]*?---\n/, '');
  const want = words(prompt);
  const lines = body.split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#') && !l.startsWith('|---'));
  let hit = lines[0] || '';
  let best = 0;
  for (const line of lines) {
    const lower = line.toLowerCase();
    const n = want.filter((w) => lower.includes(w)).length;
    if (n > best) {
      best = n;
      hit = line;
    }
  }
  const start = Math.max(0, text.indexOf(hit));
  return { excerpt: hit.slice(0, 220), char_start: start, char_end: start + Math.min(hit.length, 220) };
}

function citationFor(src, prompt, alternative, i) {
  const c = { title: titleOf(src.text, src.path), ...excerptOf(src.text, prompt) };
  if (!alternative) c.path = src.path;
  else c[['source', 'file', 'doc'][i % 3]] = src.path;
  return c;
}

const SURFACES = [
  [/\b(plan|task|tasks|due|todo|to-do)\b/, 'plan'],
  [/\b(meeting|meetings|standup|transcript)\b/, 'meetings'],
  [/\b(session|sessions|decision|decisions|learned|memory)\b/, 'memory'],
  [/\b(note|notes)\b/, 'notes'],
];

function pieces(text) {
  return text.match(/\S+\s*|\s+/g) || [];
}

function answerFor(call, body, chatId) {
  const { data } = call;
  const prompt = body.prompt;
  const lower = prompt.toLowerCase();
  const files = data.vault[call.org] || {};
  const alternative = data.wireNames === 'alternative';
  const events = [{ chat_id: chatId }];

  const sources = findSources(files, prompt);
  events.push({ kind: 'tool_call', tool: 'vault_search', summary: `Searching the vault for “${prompt.slice(0, 60)}”`, detail: { query: prompt, limit: 8 } });
  events.push({ kind: 'tool_result', tool: 'vault_search', count: sources.length });

  const tasks = planTasks(data, call.org).filter((t) => !t.done)
    .filter((t) => !body.project_id || t.project_id === body.project_id)
    .filter((t) => !body.person || t.assignee === body.person);

  let text;
  let action = null;
  if (/\bnew (document|doc|brief|report)\b/.test(lower)) {
    const title = /(?:called|titled)\s+["“]?([^"”]+)["”]?/i.exec(prompt)?.[1]?.trim() || 'Atlas launch brief';
    action = { kind: 'action', action: 'open_ids', surface: 'documents', intent: 'new', title };
    text = `I'll start a new document, **${title}**, in the document studio.`;
  } else if (/\b(due|today|this week|tasks?)\b/.test(lower)) {
    events.push({ kind: 'thought', text: `Reading ${tasks.length} open tasks of the plan.` });
    text = tasks.length
      ? `Here is what is open${body.person ? ' for you' : ''}:\n\n` +
        tasks.map((t) => `- **${t.title}** — due ${t.due}${t.status === 'in-progress' ? ' (in progress)' : ''}`).join('\n') +
        '\n\nThe walkthrough depends on the onboarding checklist, so finish that first.'
      : 'Nothing is open in this scope right now.';
  } else if (sources.length) {
    events.push({ kind: 'thought', text: `Reading ${sources.map((s) => s.path).join(', ')}.` });
    const first = sources[0];
    text = `From **${titleOf(first.text, first.path)}**: ${excerptOf(first.text, prompt).excerpt}` +
      (sources.length > 1 ? `\n\nRelated: ${sources.slice(1).map((s) => `\`${s.path}\``).join(', ')}.` : '');
  } else {
    text = "I didn't find anything about that in your vault. Try naming a project, a note or a meeting.";
  }
  for (const [re, surface] of SURFACES) {
    if (!action && re.test(lower) && /\b(open|show|go to)\b/.test(lower)) action = { kind: 'action', action: 'open_ids', surface };
  }
  if (action) events.push(action);
  for (const p of pieces(text)) events.push({ delta: p });
  if (sources.length) {
    const citations = sources.map((s, i) => citationFor(s, prompt, alternative, i));
    if (body.research) {
      for (const c of citations) Object.assign(c, { origin: 'vault', meta: 'Northwind vault · markdown' });
      citations.push({ title: 'Onboarding benchmarks 2025', url: 'https://research.example/onboarding-2025', origin: 'web', meta: 'research.example · 2025' });
    }
    events.push({ citations });
  }
  events.push({ done: true });
  return events;
}

export default function chatRoutes(r, service) {
  const chat = (service.chat ||= { scripts: [], requests: [] });
  let next = 1;

  r.post('/api/desktop/chat', (call) => {
    const body = call.json();
    const problem = checkRequest(body);
    if (problem) return error(400, 'bad_request', problem);
    chat.requests.push(body);
    if ((call.headers.accept || '').indexOf('text/event-stream') === -1) {
      return error(406, 'not_acceptable', 'the chat answers text/event-stream only');
    }
    const scripted = chat.scripts.shift();
    if (scripted) return sse(scripted);
    const chatId = body.chat_id || `cht_${String(next++).padStart(4, '0')}`;
    return sse(answerFor(call, body, chatId));
  });
}
