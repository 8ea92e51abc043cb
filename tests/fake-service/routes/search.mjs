// GET "/api/mobile/search" with q, project, person and org: the vault's
// files, the knowledge graph of people and organisations, the plan, the work
// sessions and the model registry, matched against every word of the query
// (all must match). Each result carries its surface group in `ids`, graph
// entities their connections; the answer reports `took_ms`.
//
// Of the query language: quoted phrases, -word, filetype:/ext:, intitle: and
// inurl: are honoured; any other word:value is plain text. The person filter
// keeps what that person wrote, owns or is connected to; the project filter
// keeps what belongs to the project (the graph is not project-scoped).

import { error, json } from '../http.mjs';
import { planTasks } from '../plan-data.mjs';

const TEXT_FILES = /\.(md|markdown|txt|csv|json|ya?ml|log)$/i;

/** The query split into required words and phrases, excluded words and field filters. */
export function parseQuery(q) {
  const parsed = { terms: [], exclude: [], filetypes: [], intitle: [], inurl: [] };
  const tokens = q.match(/-?"[^"]*"|\S+/g) || [];
  for (let token of tokens) {
    const negate = token.startsWith('-') && token.length > 1;
    if (negate) token = token.slice(1);
    const quoted = /^"(.*)"$/.exec(token);
    const value = (quoted ? quoted[1] : token).toLowerCase().trim();
    if (!value) continue;
    const field = quoted ? null : /^(filetype|ext|intitle|inurl):(.+)$/i.exec(token);
    if (field) {
      const [, name, v] = field;
      const key = { filetype: 'filetypes', ext: 'filetypes', intitle: 'intitle', inurl: 'inurl' }[name.toLowerCase()];
      if (!negate) parsed[key].push(v.toLowerCase());
      continue;
    }
    (negate ? parsed.exclude : parsed.terms).push(value);
  }
  return parsed;
}

function groupOf(path) {
  const lower = path.toLowerCase();
  const at = (folder) => lower.startsWith(folder) || lower.includes('/' + folder);
  const last = lower.slice(lower.lastIndexOf('/') + 1);
  if (at('meetings/')) return 'Meetings';
  if (at('lists/')) return 'Lists';
  if (/(^|\/)risks?[-/]/.test(lower) || last.endsWith('risk-registry.md')) return 'Plan';
  if (at('session-summary/')) return 'Sessions';
  if (at('decisions-learnings/')) return 'Reports';
  if (at('notes/') || last.endsWith('.md')) return 'Notes';
  return 'Files';
}

const KIND_LABELS = { Meetings: 'Meeting', Lists: 'List', Plan: 'Risk', Sessions: 'Session', Reports: 'Decision', Notes: 'Note', Files: 'File' };

const titleOf = (text, path) =>
  /^title:\s*(.+)$/m.exec(text)?.[1]?.trim() || /^#\s+(.+)$/m.exec(text)?.[1]?.trim() || path.slice(path.lastIndexOf('/') + 1);

const projectOf = (text) => /^project:\s*(\S+)\s*$/m.exec(text)?.[1] || '';

/** About 200 characters around the first hit, blanks made single. */
function excerpt(text, words) {
  const body = text.replace(/^---[\s\S]*?---\n/, '').replace(/^#+\s.*$/gm, '').replace(/\s+/g, ' ').trim();
  const lower = body.toLowerCase();
  let at = -1;
  for (const w of words) {
    const i = lower.indexOf(w);
    if (i !== -1 && (at === -1 || i < at)) at = i;
  }
  const start = Math.max(0, at === -1 ? 0 : at - 60);
  const end = Math.min(body.length, start + 200);
  return (start > 0 ? '…' : '') + body.slice(start, end) + (end < body.length ? '…' : '');
}

function matches(parsed, { title, path, text }) {
  const t = title.toLowerCase();
  const p = path.toLowerCase();
  const hay = `${t}\n${p}\n${text.toLowerCase()}`;
  if (!parsed.terms.every((w) => hay.includes(w))) return 0;
  if (parsed.exclude.some((w) => hay.includes(w))) return 0;
  if (!parsed.intitle.every((w) => t.includes(w))) return 0;
  if (!parsed.inurl.every((w) => p.includes(w))) return 0;
  if (parsed.filetypes.length && !parsed.filetypes.some((ext) => p.endsWith('.' + ext))) return 0;
  // Title hits count double, so a named thing ranks above a mention.
  return 1 + parsed.terms.reduce((n, w) => n + (t.includes(w) ? 2 : 0) + (p.includes(w) ? 1 : 0), 0);
}

function candidates(data, org) {
  const out = [];
  const files = data.vault[org] || {};
  const search = data.search || { graph: [], authors: {} };
  const graph = org === 'org_northwind' ? search.graph : [];
  for (const [path, file] of Object.entries(files)) {
    const text = TEXT_FILES.test(path) ? file.content.toString('utf8') : '';
    const ids = groupOf(path);
    const linked = graph.filter((n) => n.connections.some((c) => c.path === path));
    out.push({
      result: {
        kind: 'vault_file', title: titleOf(text, path), snippet: '', path, ids, kind_label: KIND_LABELS[ids], node_id: 'doc:' + path,
        line: 0, char_start: 0, char_end: 0, score: 0, modified: file.modified, size: file.content.length, subtype: path.split('.').pop(),
        connections: linked.map((n) => ({ label: n.title, kind: n.kind_label.toLowerCase(), path: '', node_id: n.node_id })),
      },
      text,
      people: [search.authors[path]].filter(Boolean),
      project: projectOf(text),
    });
  }
  for (const n of graph) {
    out.push({
      result: {
        kind: 'graph_entity', title: n.title, snippet: n.snippet, path: '', ids: 'Graph', kind_label: n.kind_label, node_id: n.node_id,
        line: 0, char_start: 0, char_end: 0, score: 0, modified: '', size: 0, subtype: n.kind_label.toLowerCase(),
        connections: n.connections,
      },
      text: n.snippet,
      people: n.people,
      project: null,
    });
  }
  const tasks = new Map(planTasks(data, org).map((t) => [t.id, t]));
  for (const item of data.plan[org] || []) {
    const meta = item.meta || {};
    const label = item.type === 'risk' ? 'Risk' : item.type === 'feature' ? 'Feature' : 'Task';
    const status = item.type === 'risk' ? item.risk?.status || 'open' : meta.status || 'todo';
    const project = tasks.get(item.id)?.project_id ?? (data.projects[org] || []).find((p) => p.name === item.project)?.id ?? '';
    out.push({
      result: {
        kind: 'plan_item', title: item.title, snippet: `${label} · ${status}${meta.due ? ' · due ' + meta.due : ''}`, path: '', ids: 'Plan',
        kind_label: label, node_id: item.id, line: 0, char_start: 0, char_end: 0, score: 0, modified: '', size: 0, subtype: item.type, connections: [],
      },
      text: item.title,
      people: [tasks.get(item.id)?.assignee].filter(Boolean),
      project,
    });
  }
  for (const s of data.sessions[org] || []) {
    const notes = [...(s.decisions || []), ...(s.learnings || [])].join('. ');
    out.push({
      result: {
        kind: 'session', title: s.title, snippet: notes, path: '', ids: 'Sessions', kind_label: 'Session', node_id: s.id,
        line: 0, char_start: 0, char_end: 0, score: 0, modified: s.started_at, size: 0, subtype: 'session', connections: [],
      },
      text: `${s.title} ${notes}`,
      people: [s.user_id].filter(Boolean),
      project: s.project_id || '',
    });
  }
  for (const m of data.models) {
    out.push({
      result: {
        kind: 'registry_item', title: m.name, snippet: [m.provider, ...(m.capabilities || [])].filter(Boolean).join(' · '), path: '',
        ids: 'Registry', kind_label: 'LLM', node_id: 'llm:' + m.id, line: 0, char_start: 0, char_end: 0, score: 0, modified: '', size: 0,
        subtype: 'llm', connections: [],
      },
      text: `${m.id} ${m.provider || ''}`,
      people: null,
      project: null,
    });
  }
  return out;
}

export default function searchRoutes(r, service) {
  r.get('/api/mobile/search', (call) => {
    const q = (call.query.get('q') || '').trim();
    if (!q) return error(400, 'bad_request', 'q is required');
    const project = call.query.get('project') || '';
    const person = call.query.get('person') || '';
    const parsed = parseQuery(q);
    const words = [...parsed.terms, ...parsed.intitle];
    const hits = [];
    for (const c of candidates(service.data, call.org)) {
      if (person && !(c.people || []).includes(person)) continue;
      if (project && c.project !== null && c.project !== project) continue;
      const score = matches(parsed, { title: c.result.title, path: c.result.path, text: c.text });
      if (!score) continue;
      const result = { ...c.result, score };
      if (result.kind === 'vault_file' && c.text) result.snippet = excerpt(c.text, words);
      hits.push(result);
    }
    hits.sort((a, b) => b.score - a.score || a.title.localeCompare(b.title));
    return json({ results: hits, took_ms: service.data.search?.tookMs ?? 40 });
  });
}
