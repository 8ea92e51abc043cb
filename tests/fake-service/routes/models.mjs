// The model registry: GET "/api/mobile/llm-registry" answers {llms: [...]},
// each with an id, a display name, a provider (or a note when there is none),
// a short context line and the service's default flagged.

import { json } from '../http.mjs';

function contextLine(m) {
  const k = m.context_tokens ? `${Math.round(m.context_tokens / 1000)}k context` : '';
  return [k, ...(m.capabilities || [])].filter(Boolean).join(' · ');
}

export default function modelRoutes(r, service) {
  r.get('/api/mobile/llm-registry', () => {
    const llms = service.data.models.map((m) => ({ ...m, context: m.context ?? contextLine(m) }));
    // A model the organisation hosts itself: no provider, a note instead.
    if (!llms.some((m) => m.id === 'northwind-local')) {
      llms.push({ id: 'northwind-local', name: 'Northwind on-site', note: 'Hosted in the studio; vault only', context: '32k context', default: false });
    }
    return json({ llms, default: llms.find((m) => m.default)?.id || '' });
  });
}
