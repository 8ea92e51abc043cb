// The exchange's display-surface apps and an organisation's installations:
//   GET  /api/exchange/listings?surface=ids   {listings: [...]}
//   GET  /api/orgs/<org>/extensions           {installations: [...]}
//   POST /api/orgs/<org>/extensions           {extension_id, version?}: installs
//        that listing, enabled, and answers the installation (201)
// An organisation the user is not in is refused (403); a body without a text
// `extension_id` naming a listing, or with a `version` that is not text, is
// 400. Failures are forced with switches.respond.
//
// The data is `service.data.extensions` (extension-fixtures.mjs), made on
// first use; tests replace it to point the bundles at their own test app.

import { bodyProblem, error, json } from '../http.mjs';
import { extensionSamples, installationOf } from '../extension-fixtures.mjs';

export default function extensionRoutes(r, service) {
  const data = () => (service.data.extensions ||= extensionSamples());
  const member = (org) => service.data.orgs.some((o) => o.id === org);

  r.get('/api/exchange/listings', () => json({ listings: data().listings }));

  r.get('/api/orgs/:org/extensions', (call) => {
    const org = call.params.org;
    if (!member(org)) return error(403, 'forbidden', 'not a member of this organisation');
    return json({ installations: data().installations[org] ?? [] });
  });

  r.post('/api/orgs/:org/extensions', (call) => {
    const org = call.params.org;
    if (!member(org)) return error(403, 'forbidden', 'not a member of this organisation');
    let body;
    try {
      body = call.json();
    } catch {
      return error(400, 'bad_request', 'the body must be JSON');
    }
    const problem = bodyProblem(body, { extension_id: 'string' }, { version: 'string' });
    if (problem) return error(400, 'bad_request', problem);
    const d = data();
    const listing = d.listings.find((l) => (l.slug ?? l.id) === body.extension_id);
    if (!listing) return error(400, 'bad_request', `no listing ${body.extension_id}`);
    const slug = String(listing.slug ?? listing.id);
    const list = (d.installations[org] ||= []);
    const n = Object.values(d.installations).reduce((sum, l) => sum + l.length, 0) + 1;
    const entry = installationOf(slug, listing.name, d.bundles[slug] ?? '', body.version ?? '', n);
    const at = list.findIndex((i) => i.manifest?.slug === slug);
    if (at === -1) list.push(entry);
    else list[at] = entry;
    return json(entry, 201);
  });
}
