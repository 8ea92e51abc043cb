// The signed-in user, organisations, projects and the model registry.

import { json } from '../http.mjs';

export default function accountRoutes(r, service) {
  const { data } = service;

  r.get('/api/mobile/me', (call) =>
    json({
      user_id: data.user.id,
      email: data.user.email,
      name: data.user.name,
      role: data.user.role,
      orgs: data.orgs,
      active_org: call.org,
    }),
  );

  r.get('/api/mobile/orgs', () => json({ orgs: data.orgs }));

  r.get('/api/mobile/projects', (call) => json({ projects: data.projects[call.org] || [] }));

  r.get('/api/mobile/llm-registry', () => json({ llms: data.models, default: data.models.find((m) => m.default)?.id || '' }));
}
