// The plan of the active organisation: its items, their metadata, creating
// tasks and features, renaming and moving tasks, and ticking the checklist
// line of a task. One list of plan items per organisation in
// `service.data.plan`, changed by every write.
//
// Tasks are checklist lines ("- [ ] title") of vault files; `line` counts
// from 1. A new task is appended to the place file of its scope:
// "plan/personal.md" (scope "user"), "plan/master.md" ("master") or
// "plan/<project slug>.md" ("project"), or "plan/<scope slug>.md" for any
// other scope. Renaming rewrites the line and moving takes it to the target's
// place file; both answer the item under a new id, with its metadata.
//
// Checks: a body field of the wrong type (null included) is 400; an unknown
// id, an id that is not at the sent scope, project, source or line, or a line
// that is no checklist entry is 404. The metadata PUT replaces the record
// whole and answers {ok, id, meta}.

import { bodyProblem as check, error, json, typeProblem } from '../http.mjs';

const CHECKLIST = /^(\s*(?:[-*+]|\d+[.)])\s+)\[([ xX])\]\s?(.*)$/;
const HEADING = /^#{1,6}\s+(.*)$/;

const META_FIELDS = {
  status: 'string', prevStatus: 'string', priority: 'string', assignee: 'string', start: 'string', due: 'string',
  duration: 'number', deps: 'strings', parent: 'string', order: 'number', tags: 'strings', description: 'string',
  milestone: 'boolean', progress: 'number',
};

function metaProblem(meta) {
  if (!meta || typeof meta !== 'object' || Array.isArray(meta)) return '"meta" must be an object';
  for (const [name, value] of Object.entries(meta)) {
    const type = META_FIELDS[name];
    if (!type) continue;
    const p = typeProblem(value, type);
    if (p) return `"meta.${name}" must be ${p}`;
  }
  return null;
}

const slugOf = (name) => name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || 'other';

function placeFile(scope, project) {
  if (scope === 'user') return 'plan/personal.md';
  if (scope === 'master') return 'plan/master.md';
  if (scope === 'project') return `plan/${slugOf(project)}.md`;
  return `plan/${slugOf(scope)}.md`;
}

function sectionOf(lines, index) {
  for (let i = index; i >= 0; i--) {
    const m = HEADING.exec(lines[i]);
    if (m) return m[1].trim();
  }
  return '';
}

export default function planRoutes(r, service) {
  const { data } = service;
  let next = 100;
  const newId = (prefix) => `${prefix}_${next++}`;
  const planOf = (org) => (data.plan[org] ||= []);
  const vaultOf = (org) => (data.vault[org] ||= {});
  const copy = (item) => JSON.parse(JSON.stringify(item));

  const fileLines = (org, path) => {
    const file = vaultOf(org)[path];
    return file ? file.content.toString('utf8').split('\n') : null;
  };
  const writeLines = (org, path, lines) => {
    vaultOf(org)[path] = { content: Buffer.from(lines.join('\n'), 'utf8'), modified: new Date().toISOString() };
  };
  /** The checklist entry at a 1-based line, or null. */
  const entryAt = (org, path, line) => {
    const lines = fileLines(org, path);
    if (!lines || !Number.isInteger(line) || line < 1 || line > lines.length) return null;
    const m = CHECKLIST.exec(lines[line - 1]);
    return m ? { lines, prefix: m[1], mark: m[2], title: m[3] } : null;
  };
  /** Appends "- [ ] title" to a place file; answers its line and section. */
  const appendTask = (org, path, title) => {
    const lines = fileLines(org, path) ?? ['# Next steps', ''];
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    lines.push(`- [ ] ${title}`, '');
    writeLines(org, path, lines);
    return { line: lines.length - 1, section: sectionOf(lines, lines.length - 2) };
  };
  /** Takes a line out of its file; later entries of the file move up one line. */
  const removeLine = (org, path, line) => {
    const lines = fileLines(org, path);
    lines.splice(line - 1, 1);
    writeLines(org, path, lines);
    for (const item of planOf(org)) if (item.source === path && item.line > line) item.line -= 1;
  };
  const findTask = (org, id) => planOf(org).find((i) => i.id === id);
  /** Names the item by a new id, in its dependencies and parents too. */
  const reidentify = (org, item, id) => {
    const old = item.id;
    item.id = id;
    for (const other of planOf(org)) {
      const meta = other.meta || {};
      if (meta.parent === old) meta.parent = id;
      if (Array.isArray(meta.deps)) meta.deps = meta.deps.map((d) => (d === old ? id : d));
    }
  };

  r.get('/api/mobile/plan', (call) => json({ items: planOf(call.org).map(copy) }));

  r.put('/api/mobile/plan/meta', (call) => {
    const body = call.json();
    const problem = check(body, { scope: 'string', id: 'string' }, { project: 'string' }) ?? metaProblem(body.meta);
    if (problem) return error(400, 'bad_request', problem);
    const item = planOf(call.org).find((i) => i.id === body.id);
    if (!item) return error(404, 'not_found', `no plan item ${body.id}`);
    if (item.scope !== body.scope || (item.project || '') !== (body.project || '')) {
      return error(404, 'not_found', `no plan item ${body.id} in that scope`);
    }
    item.meta = copy(body.meta);
    if (item.type === 'feature') item.checked = item.meta.status === 'done';
    return json({ ok: true, id: item.id, meta: item.meta });
  });

  r.patch('/api/mobile/nextsteps', (call) => {
    const body = call.json();
    const problem = check(body, { source: 'string', line: 'number', checked: 'boolean' });
    if (problem) return error(400, 'bad_request', problem);
    const entry = entryAt(call.org, body.source, body.line);
    if (!entry) return error(404, 'not_found', `no checklist line ${body.line} in ${body.source}`);
    entry.lines[body.line - 1] = `${entry.prefix}[${body.checked ? 'x' : ' '}] ${entry.title}`;
    writeLines(call.org, body.source, entry.lines);
    for (const item of planOf(call.org)) if (item.type === 'task' && item.source === body.source && item.line === body.line) item.checked = body.checked;
    return json({ ok: true });
  });

  /** A new task at the end of its place file, or a feature; answers the new item. */
  const addItem = (org, type, place, title) => {
    let item;
    if (type === 'task') {
      const source = placeFile(place.scope, place.project);
      const { line, section } = appendTask(org, source, title);
      item = { id: newId('tsk'), type, title, checked: false, source, line, section, ...place, meta: {} };
    } else {
      item = { id: newId('ftr'), type, title, checked: false, source: '', line: 0, section: '', ...place, meta: {} };
    }
    planOf(org).push(item);
    return item;
  };
  // Other areas (meeting actions) add tasks the way the plan does.
  service.plan = { addTask: (org, place, title) => copy(addItem(org, 'task', place, title)) };

  const create = (type) => (call) => {
    const body = call.json();
    const problem = check(body, { scope: 'string', title: 'string' }, { project: 'string' });
    if (problem) return error(400, 'bad_request', problem);
    const title = body.title.trim();
    if (!title || !body.scope) return error(400, 'bad_request', 'a scope and a title are required');
    if (body.scope === 'project' && !body.project) return error(400, 'bad_request', 'scope "project" needs a project');
    const place = { scope: body.scope, ...(body.project ? { project: body.project } : {}) };
    return json(copy(addItem(call.org, type, place, title)));
  };
  r.post('/api/mobile/plan/task', create('task'));
  r.post('/api/mobile/plan/feature', create('feature'));

  r.post('/api/mobile/plan/task/rename', (call) => {
    const body = call.json();
    const problem = check(body, { scope: 'string', source: 'string', line: 'number', title: 'string', id: 'string' }, { project: 'string' });
    if (problem) return error(400, 'bad_request', problem);
    const title = body.title.trim();
    if (!title) return error(400, 'bad_request', 'the title is empty');
    const item = findTask(call.org, body.id);
    if (!item || item.type !== 'task' || item.source !== body.source || item.line !== body.line) {
      return error(404, 'not_found', `no task ${body.id} at ${body.source}:${body.line}`);
    }
    const entry = entryAt(call.org, body.source, body.line);
    if (!entry) return error(404, 'not_found', `no checklist line ${body.line} in ${body.source}`);
    entry.lines[body.line - 1] = `${entry.prefix}[${entry.mark}] ${title}`;
    writeLines(call.org, body.source, entry.lines);
    item.title = title;
    reidentify(call.org, item, newId('tsk'));
    return json(copy(item));
  });

  r.post('/api/mobile/plan/task/move', (call) => {
    const body = call.json();
    const problem = check(body, { source: 'string', line: 'number', id: 'string', from_scope: 'string', to_scope: 'string' }, { from_project: 'string', to_project: 'string' });
    if (problem) return error(400, 'bad_request', problem);
    if (!body.to_scope || (body.to_scope === 'project' && !body.to_project)) return error(400, 'bad_request', 'the target needs a scope, and a project for scope "project"');
    const item = findTask(call.org, body.id);
    if (!item || item.type !== 'task' || item.source !== body.source || item.line !== body.line
      || item.scope !== body.from_scope || (item.project || '') !== (body.from_project || '')) {
      return error(404, 'not_found', `no task ${body.id} at ${body.source}:${body.line} in that scope`);
    }
    const entry = entryAt(call.org, body.source, body.line);
    if (!entry) return error(404, 'not_found', `no checklist line ${body.line} in ${body.source}`);
    removeLine(call.org, body.source, body.line);
    const source = placeFile(body.to_scope, body.to_project);
    const { line, section } = appendTask(call.org, source, entry.title);
    if (entry.mark !== ' ') {
      const lines = fileLines(call.org, source);
      lines[line - 1] = `- [x] ${entry.title}`;
      writeLines(call.org, source, lines);
    }
    Object.assign(item, { source, line, section, scope: body.to_scope });
    if (body.to_project) item.project = body.to_project;
    else delete item.project;
    reidentify(call.org, item, newId('tsk'));
    return json(copy(item));
  });
}
