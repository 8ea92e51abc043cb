// Work sessions and risks of the active organisation (read side).

import { error, json } from '../http.mjs';

export default function workRoutes(r, service) {
  const { data } = service;

  r.get('/api/mobile/sessions', (call) => {
    let sessions = data.sessions[call.org] || [];
    const project = call.query.get('project');
    if (project) sessions = sessions.filter((s) => s.project_id === project);
    if (call.query.get('scope') === 'user') sessions = sessions.filter((s) => s.user_id === data.user.id);
    return json({ sessions });
  });

  r.get('/api/mobile/sessions/:id', (call) => {
    const session = (data.sessions[call.org] || []).find((s) => s.id === call.params.id);
    return session ? json({ session }) : error(404, 'not_found', 'no such session');
  });

  r.get('/api/mobile/risks', (call) => json({ risks: data.risks[call.org] || [] }));
}
