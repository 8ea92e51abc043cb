// The model registry: GET "/api/mobile/llm-registry" answers {llms: [...]},
// each with an id, a display name, a provider (or a note when there is none),
// a short context line and the service's default flagged.

import { json } from '../http.mjs';

function contextLine(m) {
  const k = m.context_tokens ? `${Math.round(m.context_tokens / 1000)}k context` : '';
  return [k, ...(m.capabilities || [])].filter(Boolean).join(' · ');
}

const EXTRA_MODELS = [
  { id: 'northwind-local', name: 'Northwind on-site', note: 'Hosted in the studio; vault only', context: '32k context', default: false },
  { id: 'lyrvan-handler', name: 'Lyrvan Handler', provider: 'lyrvan', context: 'runs on this device', default: false },
  { id: 'gemini-2-flash', name: 'Gemini 2 Flash', provider: 'google-gemini', context: '1M context · vision', default: false },
  { id: 'studio-writer', name: 'Studio Writer', provider: 'Northwind Labs', context: '8k context', default: false },
];

export default function modelRoutes(r, service) {
  r.get('/api/mobile/llm-registry', () => {
    const llms = service.data.models.map((m) => ({ ...m, context: m.context ?? contextLine(m) }));
    // A model the organisation hosts itself: no provider, a note instead.
    // Then one of each kind the Ask surface tells apart: the on-device
    // handler, a chat-only provider without vault tools, and a provider
    // outside the table of display names.
    for (const extra of EXTRA_MODELS) if (!llms.some((m) => m.id === extra.id)) llms.push({ ...extra });
    return json({ llms, default: llms.find((m) => m.default)?.id || '' });
  });
}
