// The Exchange, the marketplace of registry records: GET
// "/api/mobile/exchange/<kind>" answers {items: [...]}, the kind's offers in
// the Exchange's order; GET "/api/mobile/exchange/<kind>/<id>" answers one
// offer with its detail fields. The "org" query names the organisation, as
// the header does: one the user is not in is refused (403). An unknown kind
// or offer is 404.
//
// The offers are `service.data.exchange` (exchange-fixtures.mjs), made on
// first use; tests may change or replace them.

import { error, json } from '../http.mjs';
import { exchangeSamples } from '../exchange-fixtures.mjs';

export default function exchangeRoutes(r, service) {
  const offers = () => (service.data.exchange ||= exchangeSamples());

  // The server checks the header, and the query only when no header is sent.
  const orgRefused = (call) => {
    const org = call.query.get('org');
    return org !== null && org !== '' && !service.data.orgs.some((o) => o.id === org);
  };

  r.get('/api/mobile/exchange/:kind', (call) => {
    if (orgRefused(call)) return error(403, 'forbidden', 'not a member of this organisation');
    const list = offers()[call.params.kind];
    if (!Array.isArray(list)) return error(404, 'not_found', `no exchange kind ${call.params.kind}`);
    return json({ items: list.map((o) => o.item) });
  });

  r.get('/api/mobile/exchange/:kind/:id', (call) => {
    if (orgRefused(call)) return error(403, 'forbidden', 'not a member of this organisation');
    const list = offers()[call.params.kind];
    if (!Array.isArray(list)) return error(404, 'not_found', `no exchange kind ${call.params.kind}`);
    const offer = list.find((o) => o.item.id === call.params.id);
    if (!offer) return error(404, 'not_found', `no offer ${call.params.id}`);
    return json(offer.detail);
  });
}
