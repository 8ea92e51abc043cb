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
// A script may pause at a gate until the test releases it, and may end with a
// cut of the connection:
//   const gate = service.chat.gate();
//   service.chat.scripts.push([{ delta: 'Hi' }, gate, { delta: '!' }, service.chat.CUT]);
// A script that is a { status, body } record answers that error instead of a
// stream. The request log marks when each connection closed (closedAt) and
// whether that was before the answer was written out (closedEarly).
//
// The conversation history: GET "/api/mobile/chat/sessions" lists the sample
// conversations and every conversation this run answered, newest first; GET
// "/api/mobile/chat/<id>?date=<updated_at>" answers one conversation's
// messages (roles user, assistant, system and tool) and model, 404 for an
// unknown id. Tests add their own with service.chat.addConversation(record)
// ({ chat_id, title, llm_id, llm_label, updated_at, messages, answer_llm_id? }).
// With `service.data.wireNames = 'alternative'` citations name their file
// `source`, `file` or `doc` instead of `path`.
//
// A document prompt (its numbered sections after "Use EXACTLY these
// sections") is answered with one "## N. <title>" section for each, in order.
//
// The report writer's stream: POST "/api/mobile/chat" with a body of only
// `prompt` answers a markdown report built from the organisation's notes, in
// text deltas, and closes at its end. It takes its answers from the same
// script queue (and logs bodies to service.chat.requests).
//
// A prompt that asks to "Propose a standard for this." (or a template,
// research brief or design system) is answered with a tool line, a short
// numbered list and a closing question.
//
// A prompt that begins "Consolidate this research session" and carries no
// research flag is answered with brief markdown built from its question and
// sources; every second such answer comes wrapped in a ```markdown fence.

import { error, json, sse, streamGate, STREAM_CUT, text } from '../http.mjs';
import { planTasks } from '../plan-data.mjs';
import { consolidationReply, isConsolidation } from '../research-fixtures.mjs';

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

/** The numbered section titles a document prompt asks for, or null for any other prompt. */
function documentSections(prompt) {
  const at = prompt.indexOf('Use EXACTLY these sections');
  if (at === -1) return null;
  const titles = [];
  for (const line of prompt.slice(at).split('\n').slice(1)) {
    const m = /^\d+\.\s+(.+)$/.exec(line.trim());
    if (!m) break;
    titles.push(m[1]);
  }
  return titles.length ? titles : null;
}

function documentEvents(titles, chatId) {
  const text = titles
    .map((t, i) => `## ${i + 1}. ${t}\n\nThis section sets out the ${t.toLowerCase()} for the project, grounded in the notes of the vault.\n\nOwners and dates follow in the plan.`)
    .join('\n\n');
  return [{ chat_id: chatId }, ...pieces(text).map((p) => ({ delta: p })), { done: true }];
}

function consolidationEvents(chat, body, chatId) {
  const reply = consolidationReply(body.prompt);
  const fenced = chat.consolidations++ % 2 === 1 ? '```markdown\n' + reply + '\n```' : reply;
  return [{ chat_id: chatId }, ...pieces(fenced).map((p) => ({ delta: p })), { done: true }];
}

// The document wizard's assistant asks "Propose a <kind> for this."
const PROPOSAL = /\bPropose an? (standard|template|research brief|design system) for this\b/;
const PROPOSAL_ITEMS = {
  standard: ['Purpose & scope', 'Controls in place', 'Evidence & audit', 'Sign-off'],
  template: ['Serif headings over a two-column body', 'Accent rules between sections', 'Footnoted sources'],
  'research brief': ['What the vault already holds', 'What the web adds', 'Open questions'],
  'design system': ['Ink ground with one cyan accent', 'Inter for text, a serif for headings', '8pt grid'],
};

function proposalEvents(kind, chatId) {
  const items = PROPOSAL_ITEMS[kind].map((t, i) => `${i + 1}. ${t}`).join('\n');
  const text = `I searched your vault and the web.\n${items}\nShall I build the ${kind}?`;
  return [
    { chat_id: chatId },
    { kind: 'tool_call', tool: 'search_vault', summary: kind },
    { kind: 'tool_result', tool: 'search_vault', count: 3 },
    ...pieces(text).map((p) => ({ delta: p })),
    { done: true },
  ];
}

function answerFor(call, body, chatId) {
  const proposal = PROPOSAL.exec(body.prompt);
  if (proposal) return proposalEvents(proposal[1], chatId);
  const { data } = call;
  const prompt = body.prompt;
  const lower = prompt.toLowerCase();
  const files = data.vault[call.org] || {};
  const alternative = data.wireNames === 'alternative';
  const events = [{ chat_id: chatId }];

  const sources = findSources(files, prompt);
  events.push({ kind: 'tool_call', tool: 'search_vault', summary: `Searching the vault for “${prompt.slice(0, 60)}”`, detail: { query: prompt, limit: 8 } });
  events.push({ kind: 'tool_result', tool: 'search_vault', count: sources.length });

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

const HOUR = 3600 * 1000;

function sampleConversations(now) {
  const at = (hoursAgo) => new Date(now - hoursAgo * HOUR).toISOString();
  return [
    {
      org: 'org_northwind', chat_id: 'cht_sample_launch', title: 'Atlas launch order', llm_id: 'pallix-large', llm_label: 'Pallix Large',
      updated_at: at(2),
      messages: [
        { role: 'system', content: 'You are Lyrvan, answering over the Northwind vault.' },
        { role: 'user', content: 'Which client ships first?' },
        { role: 'tool', content: '{"tool":"search_vault","count":3}' },
        { role: 'assistant', content: 'The **web client** ships first; the desktop client follows two weeks later.', llm_label: 'Pallix Large' },
        { role: 'user', content: 'And the pricing?' },
        { role: 'assistant', content: 'Pricing stays at the pilot level for the first quarter.', llm_label: 'Pallix Large' },
      ],
    },
    {
      org: 'org_northwind', chat_id: 'cht_sample_risks', title: 'Open risks this week', llm_id: 'pallix-fast', llm_label: 'Pallix Fast',
      updated_at: at(74),
      messages: [
        { role: 'user', content: 'What are the open risks?' },
        { role: 'assistant', content: 'One contractor holds the launch date; the interview sample skews to small teams.', llm_label: 'Pallix Fast' },
      ],
    },
  ];
}

/** A canned report: a title from the prompt's first words, then one bullet per note of the vault. */
function reportFor(call, body) {
  const files = call.data.vault[call.org] || {};
  const kind = /\bDAILY STANDUP\b/.test(body.prompt) ? 'Daily standup' : /\bWEEKLY ROLLUP\b/.test(body.prompt) ? 'Weekly rollup' : 'Status report';
  const notes = Object.entries(files).filter(([path]) => path.startsWith('notes/') && path.endsWith('.md'));
  const lines = notes.slice(0, 8).map(([path, file]) => `- **${titleOf(file.content.toString('utf8'), path)}** (${path})`);
  const text = `# ${kind}\n\n## From the vault\n\n${lines.join('\n') || '- Nothing recorded yet.'}\n\n## Next steps\n\n- Review the open tasks in the plan.\n`;
  return pieces(text).map((delta) => ({ delta }));
}

function entryOf(c) {
  return {
    chat_id: c.chat_id, title: c.title, llm_label: c.llm_label, llm_id: c.llm_id,
    turn_count: c.messages.filter((m) => m.role === 'user').length, updated_at: c.updated_at,
  };
}

export default function chatRoutes(r, service) {
  const chat = (service.chat ||= { scripts: [], requests: [] });
  chat.consolidations = 0;
  chat.gate = streamGate;
  chat.CUT = STREAM_CUT;
  chat.conversations = sampleConversations(Date.now());
  chat.addConversation = (record) => {
    const c = { org: 'org_northwind', title: '', llm_id: '', llm_label: '', updated_at: new Date().toISOString(), messages: [], ...record };
    chat.conversations = chat.conversations.filter((x) => !(x.org === c.org && x.chat_id === c.chat_id)).concat(c);
    return c;
  };
  let next = 1;

  /** Records one answered prompt in its conversation. */
  function remember(call, body, chatId, answer) {
    if (!chatId) return;
    const models = service.data.models || [];
    const model = models.find((m) => m.id === body.llm_id) || models.find((m) => m.default) || {};
    let c = chat.conversations.find((x) => x.org === call.org && x.chat_id === chatId);
    if (!c) c = chat.addConversation({ org: call.org, chat_id: chatId, title: body.prompt.slice(0, 60) });
    c.llm_id = model.id || body.llm_id || '';
    c.llm_label = model.name || '';
    c.updated_at = new Date().toISOString();
    c.messages.push({ role: 'user', content: body.prompt }, { role: 'assistant', content: answer, llm_label: c.llm_label });
  }

  const answerOf = (events) => events.filter((e) => e && typeof e === 'object' && typeof e.delta === 'string' && !e.kind).map((e) => e.delta).join('');
  const chatIdOf = (events) => events.find((e) => e && typeof e === 'object' && typeof e.chat_id === 'string')?.chat_id;

  r.get('/api/mobile/chat/sessions', (call) => {
    const mine = chat.conversations.filter((c) => c.org === call.org);
    mine.sort((a, b) => b.updated_at.localeCompare(a.updated_at));
    return json({ sessions: mine.map(entryOf) });
  });

  r.get('/api/mobile/chat/:id', (call) => {
    const c = chat.conversations.find((x) => x.org === call.org && x.chat_id === call.params.id);
    if (!c) return error(404, 'not_found', 'no such conversation');
    // A record may name another model for its messages than for its list entry.
    return json({ chat_id: c.chat_id, llm_id: c.answer_llm_id ?? c.llm_id, messages: c.messages });
  });

  r.post('/api/mobile/chat', (call) => {
    const body = call.json();
    if (!body || typeof body !== 'object' || Array.isArray(body) || typeof body.prompt !== 'string' || !body.prompt.trim()) {
      return error(400, 'bad_request', 'prompt is required');
    }
    chat.requests.push(body);
    const scripted = chat.scripts.shift();
    if (Array.isArray(scripted)) return sse(scripted);
    if (scripted) {
      const { status = 500, body: answer = '' } = scripted;
      return typeof answer === 'string' ? text(answer, status) : json(answer, status);
    }
    return sse(reportFor(call, body));
  });

  r.post('/api/desktop/chat', (call) => {
    const body = call.json();
    const problem = checkRequest(body);
    if (problem) return error(400, 'bad_request', problem);
    chat.requests.push(body);
    if ((call.headers.accept || '').indexOf('text/event-stream') === -1) {
      return error(406, 'not_acceptable', 'the chat answers text/event-stream only');
    }
    const scripted = chat.scripts.shift();
    if (Array.isArray(scripted)) {
      remember(call, body, body.chat_id || chatIdOf(scripted), answerOf(scripted));
      return sse(scripted);
    }
    if (scripted) {
      const { status = 500, body = '' } = scripted;
      return typeof body === 'string' ? text(body, status) : json(body, status);
    }
    const chatId = body.chat_id || `cht_${String(next++).padStart(4, '0')}`;
    const sections = documentSections(body.prompt);
    const events = isConsolidation(body)
      ? consolidationEvents(chat, body, chatId)
      : sections
        ? documentEvents(sections, chatId)
        : answerFor(call, body, chatId);
    remember(call, body, chatId, answerOf(events));
    return sse(events);
  });
}
