// Work sessions and risks as the page reads them: the sample records with the
// fields of the service's answers (`project`, `user`, `summary`,
// `message_count`, `last_activity_at`, `agent_id`; risk `project`, `impact`,
// `category`, `description`, `contingency`, `trigger`, `source`: the vault note the risk was raised in).
// GET "/api/mobile/sessions" (no scope) and "?scope=user[&project=…]" keep the
// signed-in user's sessions (of one project); "?scope=project" those with a
// project; any other scope answers everyone's. GET "/api/mobile/sessions/<id>"
// answers the session's `messages` (the record's own, else made from its
// decisions and learnings).
// With `service.data.wireNames = 'alternative'` risks carry their severity as
// `sev` or `level` and their file as "vault:…".

import { error, json } from '../http.mjs';

const MINUTE = 60 * 1000;

const RISK_DETAILS = {
  rsk_1: {
    impact: 'high', category: 'delivery',
    description: 'Only one contractor knows the payment integration; if they are unavailable the launch slips.',
    contingency: 'Launch without in-app payments and invoice the first customers by hand.',
    trigger: 'No contractor reply within two working days.',
    file: 'notes/atlas/kickoff.md',
  },
  rsk_2: {
    impact: 'medium', category: 'research',
    description: 'Four of five interviews were with teams under ten people.',
    contingency: 'Weight the findings and say so in the brief.',
    trigger: 'The next round again has no team above 20 people.',
    file: 'notes/research/interview-notes.md',
  },
};

function sessionOf({ messages, ...s }) {
  const started = Date.parse(s.started_at);
  const decisions = (s.decisions || []).join('; ');
  return {
    ...s,
    last_activity_at: new Date(started + (s.minutes || 0) * MINUTE).toISOString(),
    message_count: s.message_count ?? Math.max(1, Math.round((s.minutes || 0) / 6)),
    summary: s.summary ?? (decisions ? `${s.title}. Decided: ${decisions}.` : `${s.title}.`),
    project: s.project ?? s.project_id ?? '',
    user: s.user ?? s.user_id ?? '',
    agent_id: s.agent_id ?? 'pallix-assistant',
  };
}

/** A transcript for a sample session that has none: what was asked, what was decided and learned. */
function messagesOf(s) {
  const asked = { role: 'user', text: `${s.title}.`, ts: s.started_at };
  const said = [...(s.decisions || []).map((d) => `Decided: ${d}.`), ...(s.learnings || []).map((l) => `Learned: ${l}.`)];
  return said.length ? [asked, { role: 'assistant', text: said.join('\n'), ts: s.started_at }] : [asked];
}

function riskOf(risk, alternative, i) {
  const more = RISK_DETAILS[risk.id] || {};
  const { file, ...details } = more;
  const out = { ...details, ...risk, project: risk.project ?? risk.project_id ?? '' };
  if (file) out.source = alternative ? 'vault:' + file : file;
  if (alternative && out.severity !== undefined) {
    out[i % 2 ? 'level' : 'sev'] = out.severity;
    delete out.severity;
  }
  return out;
}

export default function workRecordRoutes(r, service) {
  const { data } = service;

  r.get('/api/mobile/sessions', (call) => {
    let sessions = (data.sessions[call.org] || []).map(sessionOf);
    const scope = call.query.get('scope');
    if (scope === null || scope === 'user') sessions = sessions.filter((s) => s.user === data.user.id);
    else if (scope === 'project') sessions = sessions.filter((s) => s.project);
    const project = call.query.get('project');
    if (project) sessions = sessions.filter((s) => s.project === project);
    return json({ sessions });
  });

  r.get('/api/mobile/sessions/:id', (call) => {
    const s = (data.sessions[call.org] || []).find((x) => x.id === call.params.id);
    if (!s) return error(404, 'not_found', 'no such session');
    return json({ id: s.id, rollup: call.query.get('rollup') || undefined, messages: s.messages ?? messagesOf(s) });
  });

  r.get('/api/mobile/risks', (call) => {
    const alternative = data.wireNames === 'alternative';
    return json({ risks: (data.risks[call.org] || []).map((risk, i) => riskOf(risk, alternative, i)) });
  });
}
