// The signed-in user's capability scopes in an organisation.
//
// By default every surface's scope is granted. A test narrows them per
// organisation through `service.scopes`:
//
//   svc.scopes.set('org_northwind', ['pallix.notes.use'])   // that list
//   svc.scopes.set('org_northwind', null)                   // answer {} (no list)
//   svc.scopes.reset()
//
// A test in another process uses the control switches instead (a forced
// answer for the path).

import { error, json } from '../http.mjs';

export const ALL_SCOPES = [
  'ask', 'notes', 'lists', 'files', 'documents', 'meetings', 'plan', 'memory', 'projects', 'reports', 'marketplace',
].map((key) => `pallix.${key}.use`);

export default function scopesRoutes(r, service) {
  const byOrg = new Map();
  service.scopes = {
    set(org, scopes) {
      byOrg.set(org, scopes === null ? null : [...scopes]);
      return this;
    },
    reset() {
      byOrg.clear();
      return this;
    },
  };

  r.get('/api/orgs/:org/me/scopes', (call) => {
    const org = call.params.org;
    if (!service.data.orgs.some((o) => o.id === org)) return error(403, 'forbidden', 'not a member of this organisation');
    const scopes = byOrg.has(org) ? byOrg.get(org) : ALL_SCOPES;
    return json(scopes === null ? {} : { scopes });
  });
}
