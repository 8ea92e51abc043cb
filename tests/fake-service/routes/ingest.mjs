// Ingest jobs and their live progress as server-sent events.

import { json, sse } from '../http.mjs';

export default function ingestRoutes(r, service) {
  r.get('/api/mobile/ingest-jobs', () => json({ jobs: service.data.ingestJobs || [] }));

  // Progress of one sample job; the switch `streamChunk` sends it in pieces.
  r.get('/api/mobile/ingest-jobs/stream', () =>
    sse([
      { job_id: 'job_1', status: 'queued', name: 'Interview recordings — Orchard Labs' },
      { job_id: 'job_1', status: 'running', progress: 0.5, note: 'Transcribing… ✓ half-way' },
      { job_id: 'job_1', status: 'done', progress: 1 },
      { done: true },
    ]),
  );
}
