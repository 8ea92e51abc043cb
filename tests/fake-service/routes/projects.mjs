// Projects and the next-steps list of the active organisation, derived from
// the sample plan and vault so every surface tells the same story.
//
// With `service.data.wireNames = 'alternative'` the answers use the other
// field names readers accept: projects with `title` and `slug` (no `name`) and
// `next_steps`/`files` (no `count`); next steps in `sections` holding `tasks`
// or `steps`, each step with `label`/`task`, `when`/`date` and
// `checked`/`completed`.

import { json } from '../http.mjs';
import { planTasks } from '../plan-data.mjs';

const DAY = 24 * 3600 * 1000;
const slugOf = (name) => name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');

function openTasks(data, org) {
  return planTasks(data, org);
}

function filesOf(data, org, projectId) {
  return Object.values(data.vault[org] || {}).filter((f) => f.content.toString('utf8').includes(`project: ${projectId}`)).length;
}

function projectsOf(data, org) {
  const alternative = data.wireNames === 'alternative';
  return (data.projects[org] || []).map((p) => {
    const next = openTasks(data, org).filter((t) => t.project_id === p.id && t.status !== 'done').length;
    const files = filesOf(data, org, p.id);
    if (alternative) {
      const { name, ...rest } = p;
      return { ...rest, title: name, slug: slugOf(name), next_steps: next, files };
    }
    return { ...p, slug: slugOf(p.name), count: next, next_steps: next, files };
  });
}

/** "today", "tomorrow", a weekday or the date itself, as the service writes due marks. */
function dueMark(iso, now) {
  if (!iso) return '';
  const days = Math.round((Date.parse(iso + 'T00:00:00Z') - Date.parse(new Date(now).toISOString().slice(0, 10) + 'T00:00:00Z')) / DAY);
  if (days < 0) return 'overdue';
  if (days === 0) return 'today';
  if (days === 1) return 'tomorrow';
  if (days < 7) return new Date(iso + 'T12:00:00Z').toLocaleDateString('en-GB', { weekday: 'long', timeZone: 'UTC' });
  return iso;
}

function nextStepsOf(data, org, now) {
  const alternative = data.wireNames === 'alternative';
  const step = (t, i) => {
    const due = dueMark(t.due, now);
    const done = t.status === 'done';
    if (!alternative) return { id: t.id, text: t.title, due, done, project: t.project_id || '' };
    return i % 2
      ? { id: t.id, task: t.title, date: t.due || '', completed: done, project: t.project_id || '' }
      : { id: t.id, label: t.title, when: due, checked: done, project: t.project_id || '' };
  };
  const tasks = openTasks(data, org);
  const open = tasks.filter((t) => t.status !== 'done');
  const thisWeek = open.filter((t) => ['overdue', 'today', 'tomorrow'].includes(dueMark(t.due, now)) || /day$/.test(dueMark(t.due, now)));
  const later = open.filter((t) => !thisWeek.includes(t));
  const recent = tasks.filter((t) => t.status === 'done');
  const groups = [
    { title: 'This week', list: thisWeek },
    { title: 'Later', list: later },
    { title: 'Recently done', list: recent },
  ].filter((g) => g.list.length);
  // Meeting actions not yet in the plan stand outside any group.
  const loose = (data.meetings[org] || []).flatMap((m) => (m.actions || []).map((a, i) => ({
    id: `${m.id}_a${i}`, title: a.text, due: a.due, status: 'todo', project_id: m.project_id,
  })));
  const count = open.length + loose.length;
  if (alternative) {
    return {
      sections: groups.map((g, i) => ({ title: g.title, [i % 2 ? 'steps' : 'tasks']: g.list.map(step) })),
      items: loose.map(step),
      count,
    };
  }
  return { groups: groups.map((g) => ({ title: g.title, items: g.list.map(step) })), items: loose.map(step), count };
}

export default function projectRoutes(r, service) {
  const { data } = service;
  r.get('/api/mobile/projects', (call) => json({ projects: projectsOf(data, call.org) }));
  r.get('/api/mobile/nextsteps', (call) => json(nextStepsOf(data, call.org, Date.now())));
}
