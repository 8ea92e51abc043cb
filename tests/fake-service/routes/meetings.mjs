// The meetings API: the list, one meeting, live capture (create, transcript
// segments, notes, stop), the enhanced note, committing action items to the
// plan, AI summaries and diagrams, consolidation, questions across meetings
// or about one, and the roll-up. Meetings live in `service.data.meetings`
// per organisation.
//
// GET "/api/mobile/meetings" answers {meetings: [...]} (no transcripts in the
// list). With `service.data.wireNames = 'alternative'` note paths come written
// as "vault://…" or with a leading slash, as older records have them. List
// entries also carry the meeting's start as `time` ("HH:MM", UTC) for the
// agenda views, unless the record has a `time` of its own.
//
// One meeting answers {meeting, transcript, raw_notes, note_path}: the record
// as the list has it, and the transcript as markdown, one "**speaker:** text"
// line per segment.
//
// Checks: a body field of the wrong type is 400; the six calls that change a
// meeting (create, transcript, notes, stop, enhance, commit-actions) need an
// "X-Lyrvan-Mutation-Id" (400 without), and a repeated id answers the first
// answer again without changing anything. An unknown meeting is 404. Every
// answer is JSON. The "AI" answers are made from the meeting's own lines, the
// same for the same meeting, so tests can name them.

import { bodyProblem, error, json } from '../http.mjs';

const LIST_FIELDS = ['id', 'title', 'date', 'duration_min', 'attendees', 'template', 'status', 'enhanced', 'consolidated', 'project_id', 'note_path', 'summary'];
const DIAGRAM_KINDS = ['mindmap', 'flow', 'timeline', 'decision'];
const SOURCES = ['desktop-dual', 'desktop-inperson'];
const DAY = 24 * 3600 * 1000;

const ACTION = /\b(need|needs|will|send|book|follow up|todo|to do)\b/i;
const DECISION = /\b(decid\w*|agree\w*|ship|go with|settled)\b/i;
const RISK = /\b(risk\w*|block\w*|late|slip\w*|depends)\b/i;
const STOP_WORDS = new Set(['about', 'after', 'again', 'their', 'there', 'these', 'those', 'where', 'which', 'while', 'would', 'should', 'could', 'thursday', 'friday']);

function notePath(path, alternative, i) {
  if (!alternative || !path) return path;
  return i % 2 ? '/' + path : 'vault://' + path;
}

const listRecord = (m) => Object.fromEntries(LIST_FIELDS.filter((k) => k in m).map((k) => [k, m[k]]));
const linesOf = (m) => (Array.isArray(m.transcript) ? m.transcript : []);
const transcriptText = (m) => linesOf(m).map((s) => `**${s.speaker}:** ${s.text}`).join('\n');
const copy = (v) => JSON.parse(JSON.stringify(v));

function shortTitle(text) {
  const words = text.replace(/[.!?]+$/, '').split(/\s+/);
  return words.length > 6 ? words.slice(0, 6).join(' ') + '…' : words.join(' ');
}

function keywordsOf(lines, limit = 5) {
  const counts = new Map();
  for (const line of lines) {
    for (const w of line.text.toLowerCase().match(/[a-z]{6,}/g) || []) {
      if (!STOP_WORDS.has(w)) counts.set(w, (counts.get(w) || 0) + 1);
    }
  }
  return [...counts].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0])).slice(0, limit).map(([w]) => w);
}

/** The summary the service writes for a meeting: every outline entry quotes a transcript line. */
function summarise(m, template, useNotes) {
  const lines = linesOf(m);
  const speakers = [...new Set(lines.map((l) => l.speaker))];
  const notes = useNotes && m.raw_notes ? ' Your notes were taken into account.' : '';
  const overview = lines.length
    ? `${speakers.join(', ')} spoke in ${lines.length} line${lines.length === 1 ? '' : 's'}.${notes}`
    : `Nothing was transcribed.${notes}`;
  return {
    title: m.title || 'Meeting',
    overview,
    template,
    outline: lines.slice(0, 6).map((l) => ({ t: shortTitle(l.text), detail: l.speaker, ref: l.text })),
    takeaways: lines.slice(0, 1).map((l) => ({ kind: 'moment', text: l.text }))
      .concat(lines.filter((l) => DECISION.test(l.text)).map((l) => ({ kind: 'decision', text: l.text }))),
    action_items: lines.filter((l) => ACTION.test(l.text)).map((l) => ({ text: l.text, assignee: l.speaker })),
    keywords: keywordsOf(lines),
    decisions: lines.filter((l) => DECISION.test(l.text)).map((l) => l.text),
    risks: lines.filter((l) => RISK.test(l.text)).map((l) => l.text),
  };
}

function groupOf(text) {
  if (DECISION.test(text)) return 'decision';
  if (ACTION.test(text)) return 'action';
  if (RISK.test(text)) return 'risk';
  return 'topic';
}

/** A diagram of the meeting's lines: a mind map around its title, or the lines in their order. */
function diagramOf(m, kind) {
  const lines = linesOf(m).slice(0, 8);
  const root = { id: 'root', label: m.title || 'Meeting', group: kind === 'timeline' ? 'milestone' : 'topic' };
  const nodes = [root, ...lines.map((l, i) => ({ id: `n${i + 1}`, label: shortTitle(l.text), group: kind === 'timeline' ? 'milestone' : groupOf(l.text) }))];
  const edges = kind === 'mindmap'
    ? nodes.slice(1).map((n) => ({ from: 'root', to: n.id }))
    : nodes.slice(1).map((n, i) => ({ from: nodes[i].id, to: n.id, ...(kind === 'decision' && n.group === 'decision' ? { label: 'decides' } : {}) }));
  const titles = { mindmap: 'Mind map', flow: 'Flow', timeline: 'Timeline', decision: 'Decisions' };
  return { kind, title: `${titles[kind]} of ${m.title || 'the meeting'}`, nodes, edges };
}

function startOf(m) {
  const t = Date.parse(m.date);
  return Number.isFinite(t) ? t : 0;
}

export default function meetingRoutes(r, service) {
  const { data } = service;
  const meetingsOf = (org) => (data.meetings[org] ||= []);
  const find = (call) => meetingsOf(call.org).find((m) => m.id === call.params.id);
  const missing = (call) => error(404, 'not_found', `no meeting ${call.params.id}`);
  let next = 1;
  // First answers of the change calls, by organisation and mutation id.
  const answered = new Map();

  /** A call that changes a meeting: it needs a mutation id, and a repeated id replays the first answer. */
  const change = (handler) => (call) => {
    const id = (call.headers['x-lyrvan-mutation-id'] || '').trim();
    if (!id) return error(400, 'mutation_id_required', 'the X-Lyrvan-Mutation-Id header is required');
    const key = `${call.org} ${id}`;
    if (answered.has(key)) return answered.get(key);
    const reply = handler(call);
    answered.set(key, reply);
    return reply;
  };

  /** The JSON body, or a 400 answer with its first problem. */
  const bodyOf = (call, required, optional) => {
    let body;
    try {
      body = call.json();
    } catch {
      return { problem: error(400, 'bad_request', 'body is not valid JSON') };
    }
    const problem = bodyProblem(body, required, optional);
    return problem ? { problem: error(400, 'bad_request', problem) } : { body };
  };

  r.get('/api/mobile/meetings', (call) => {
    const alternative = data.wireNames === 'alternative';
    const meetings = meetingsOf(call.org)
      .slice()
      .sort((a, b) => String(b.date).localeCompare(String(a.date)))
      .map((m, i) => {
        const out = listRecord(m);
        out.note_path = notePath(m.note_path, alternative, i);
        // A record's own `time` wins (null: the meeting has no set time).
        const start = Date.parse(m.date);
        if ('time' in m) out.time = m.time;
        else if (Number.isFinite(start)) out.time = new Date(start).toISOString().slice(11, 16);
        return out;
      });
    return json({ meetings });
  });

  r.post('/api/mobile/meetings', change((call) => {
    const { body, problem } = bodyOf(call, { title: 'string', template: 'string', source: 'string' }, { attendees: 'strings', project_id: 'string' });
    if (problem) return problem;
    if (!SOURCES.includes(body.source)) return error(400, 'bad_request', `"source" must be one of ${SOURCES.join(', ')}`);
    const meeting = {
      id: `mtg_live_${next++}`, title: body.title.trim() || 'Meeting', date: new Date().toISOString(), duration_min: 0,
      attendees: body.attendees || [], template: body.template, status: 'live', enhanced: false, consolidated: false,
      project_id: body.project_id || '', note_path: '', summary: '', source: body.source, transcript: [], raw_notes: '',
    };
    meetingsOf(call.org).push(meeting);
    return json({ ok: true, id: meeting.id, meeting: listRecord(meeting) });
  }));

  // Before "/:id", which would take these names for meeting ids.
  r.get('/api/mobile/meetings/rollup', (call) => {
    const windowText = call.query.get('window');
    const days = windowText === null ? 7 : Number(windowText);
    if (!Number.isInteger(days) || days < 1) return error(400, 'bad_request', '"window" must be a whole number of days');
    const project = call.query.get('project') || '';
    const person = call.query.get('person') || '';
    const personName = person ? (data.people || []).find((p) => p.id === person)?.name || person : '';
    const since = Date.now() - days * DAY;
    const considered = meetingsOf(call.org).filter((m) => startOf(m) >= since
      && (!project || m.project_id === project)
      && (!personName || (m.attendees || []).includes(personName)));
    const summaries = considered.map((m) => m.stored_summary).filter(Boolean);
    const rollup = {
      top_topics: [...new Set(summaries.flatMap((s) => s.keywords || []).concat(considered.map((m) => m.title)))].slice(0, 6),
      decisions: summaries.flatMap((s) => s.decisions || []),
      open_actions: considered.flatMap((m) => (m.actions || []).map((a) => a.text)),
      risks: summaries.flatMap((s) => s.risks || []),
    };
    if (considered.length) rollup.sentiment_note = 'Constructive: the team is moving and names its blockers early.';
    return json({ window: days, meetings: considered.length, rollup });
  });

  r.post('/api/mobile/meetings/ask', (call) => {
    const { body, problem } = bodyOf(call, { prompt: 'string', llm_id: 'string', project_id: 'string', person: 'string', meeting_id: 'string' });
    if (problem) return problem;
    if (!body.prompt.trim()) return error(400, 'bad_request', 'the prompt is empty');
    if (body.meeting_id) {
      const m = meetingsOf(call.org).find((x) => x.id === body.meeting_id);
      if (!m) return error(404, 'not_found', `no meeting ${body.meeting_id}`);
      const lines = linesOf(m);
      const answer = lines.length
        ? `From **${m.title}** so far:\n\n${lines.map((l) => `- ${l.speaker}: ${l.text}`).join('\n')}`
        : '';
      return json({ answer, meeting_id: m.id });
    }
    const considered = meetingsOf(call.org).filter((m) => !body.project_id || m.project_id === body.project_id);
    const answer = considered.length
      ? `Across ${considered.length} meeting${considered.length === 1 ? '' : 's'}:\n\n${considered.map((m) => `- **${m.title}**${m.summary ? ` — ${m.summary}` : ''}`).join('\n')}`
      : 'No meetings yet.';
    return json({ answer, meetings: considered.length });
  });

  r.get('/api/mobile/meetings/:id', (call) => {
    const m = find(call);
    if (!m) return missing(call);
    return json({ meeting: listRecord(m), transcript: transcriptText(m), raw_notes: m.raw_notes || '', note_path: m.note_path || '' });
  });

  r.post('/api/mobile/meetings/:id/transcript', change((call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { body, problem } = bodyOf(call, {});
    if (problem) return problem;
    const segments = body.segments;
    if (!Array.isArray(segments) || segments.length === 0) return error(400, 'bad_request', '"segments" must be a list of at least one segment');
    for (const [i, s] of segments.entries()) {
      const p = bodyProblem(s, { speaker: 'string', text: 'string' }, { ts: 'number' });
      if (p) return error(400, 'bad_request', `segment ${i}: ${p}`);
      if (!s.text.trim()) return error(400, 'bad_request', `segment ${i}: the text is empty`);
    }
    if (!Array.isArray(m.transcript)) m.transcript = [];
    for (const s of segments) m.transcript.push({ speaker: s.speaker, text: s.text.trim(), ts: s.ts ?? 0 });
    return json({ ok: true, count: linesOf(m).length });
  }));

  r.put('/api/mobile/meetings/:id/notes', change((call) => {
    const m = find(call);
    if (!m) return missing(call);
    m.raw_notes = call.text();
    return json({ ok: true });
  }));

  r.post('/api/mobile/meetings/:id/stop', change((call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { body, problem } = bodyOf(call, { duration_min: 'number' });
    if (problem) return problem;
    if (!Number.isInteger(body.duration_min) || body.duration_min < 0) return error(400, 'bad_request', '"duration_min" must be a whole number of minutes');
    m.status = 'done';
    m.duration_min = body.duration_min;
    return json({ ok: true, meeting: listRecord(m) });
  }));

  r.post('/api/mobile/meetings/:id/enhance', change((call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { body, problem } = bodyOf(call, { template: 'string', llm_id: 'string' });
    if (problem) return problem;
    const path = m.note_path || `meetings/${m.id}.md`;
    const parts = [`# ${m.title}`, ''];
    if (m.raw_notes) parts.push('## Notes', '', m.raw_notes.trimEnd(), '');
    if (linesOf(m).length) parts.push('## Transcript', '', transcriptText(m), '');
    data.vault[call.org] ||= {};
    data.vault[call.org][path] = { content: Buffer.from(parts.join('\n'), 'utf8'), modified: new Date().toISOString() };
    m.note_path = path;
    m.enhanced = true;
    if (body.template) m.template = body.template;
    return json({ ok: true, note_path: path });
  }));

  r.post('/api/mobile/meetings/:id/commit-actions', change((call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { body, problem } = bodyOf(call, { items: 'strings', target: 'string' });
    if (problem) return problem;
    const items = body.items.map((t) => t.trim()).filter(Boolean);
    if (!items.length) return error(400, 'bad_request', '"items" holds no action item');
    const project = (data.projects[call.org] || []).find((p) => p.id === m.project_id);
    const place = project ? { scope: 'project', project: project.name } : { scope: 'user' };
    const tasks = items.map((title) => service.plan.addTask(call.org, place, title));
    return json({ ok: true, added: tasks.length, tasks });
  }));

  r.post('/api/mobile/meetings/:id/summarize', (call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { body, problem } = bodyOf(call, { llm_id: 'string', template: 'string', use_notes: 'boolean' });
    if (problem) return problem;
    m.stored_summary = summarise(m, body.template || m.template || 'default', body.use_notes);
    return json(copy(m.stored_summary));
  });

  r.get('/api/mobile/meetings/:id/summary', (call) => {
    const m = find(call);
    if (!m) return missing(call);
    return json({ summary: m.stored_summary ? copy(m.stored_summary) : null, diagrams: copy(m.diagrams || []) });
  });

  r.post('/api/mobile/meetings/:id/diagram', (call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { body, problem } = bodyOf(call, { kind: 'string', llm_id: 'string', focus: 'string' });
    if (problem) return problem;
    if (!DIAGRAM_KINDS.includes(body.kind)) return error(400, 'bad_request', `"kind" must be one of ${DIAGRAM_KINDS.join(', ')}`);
    const doc = diagramOf(m, body.kind);
    m.diagrams = [...(m.diagrams || []).filter((d) => d.kind !== body.kind), { kind: body.kind, doc }];
    return json(copy(doc));
  });

  r.post('/api/mobile/meetings/:id/consolidate', (call) => {
    const m = find(call);
    if (!m) return missing(call);
    const { problem } = bodyOf(call, {});
    if (problem) return problem;
    m.consolidated = true;
    return json({ ok: true });
  });
}
