// The plan's tasks as the other sample answers read them (next steps, project
// counts, the chat's plan answer): project ids for project names, person ids
// for assignee names, one done flag.

/** Tasks of an organisation's plan: { id, title, project_id, assignee, status, due, done }. */
export function planTasks(data, org) {
  const projects = data.projects[org] || [];
  const projectId = (name) => (name ? (projects.find((p) => p.name === name || p.id === name)?.id ?? name) : '');
  const personId = (name) => (name ? (data.people.find((p) => p.name === name || p.id === name)?.id ?? name) : '');
  return (data.plan[org] || [])
    .filter((item) => item.type === 'task')
    .map((item) => {
      const meta = item.meta || {};
      const done = item.checked === true || meta.status === 'done';
      return {
        id: item.id,
        title: item.title,
        project_id: projectId(item.project),
        assignee: personId(meta.assignee),
        status: done ? 'done' : meta.status || 'todo',
        due: meta.due || '',
        done,
      };
    });
}
