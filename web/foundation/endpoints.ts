// The service's named paths under "/api/mobile/". Paths are relative; the API
// client puts its base in front. Entries that carry identifiers are functions
// that URI-component-encode their arguments, so an id stays one path segment.

const M = '/api/mobile';
const enc = encodeURIComponent;

export const endpoints = {
  me: `${M}/me`,
  orgs: `${M}/orgs`,
  sessions: `${M}/sessions`,
  sessionsScoped: (scope: string, project?: string) =>
    `${M}/sessions?scope=${enc(scope)}` + (project ? `&project=${enc(project)}` : ''),
  session: (id: string, rollup?: string) => `${M}/sessions/${enc(id)}` + (rollup ? `?rollup=${enc(rollup)}` : ''),
  ingestJobs: `${M}/ingest-jobs`,
  ingestJobsSSE: `${M}/ingest-jobs/stream`,
  audit: `${M}/audit`,
  auditSSE: `${M}/audit/stream`,
  ingestPhoto: `${M}/ingest/photo`,
  ingestDoc: `${M}/ingest/document`,
  ingestVoice: `${M}/ingest/voice`,
  projects: `${M}/projects`,
  defaultProj: `${M}/settings/default-project`,
  chat: `${M}/chat`,
  llmRegistry: `${M}/llm-registry`,
  vaultUpload: `${M}/vault/upload`,
  vaultTree: `${M}/vault/tree`,
  vaultFile: `${M}/vault/file`,
  popeRegistry: `${M}/pope/registry`,
  convBatch: `${M}/conv/batch`,
  convStats: `${M}/conv/stats`,
  convPurge: `${M}/conv/purge`,
  capabilities: `${M}/capabilities`,
  notes: `${M}/notes`,
  chatSessions: `${M}/chat/sessions`,
  chatDetail: (id: string, date?: string) => `${M}/chat/${enc(id)}` + (date ? `?date=${enc(date)}` : ''),
  nextSteps: `${M}/nextsteps`,
  risks: `${M}/risks`,
  riskPatch: (id: string) => `${M}/risks/${enc(id)}`,
  inkOCR: `${M}/ink/ocr`,
  planner: (id: string) => `${M}/planner/${enc(id)}`,
  lists: `${M}/lists`,
  plan: `${M}/plan`,
  planMeta: `${M}/plan/meta`,
  planTask: `${M}/plan/task`,
  planFeature: `${M}/plan/feature`,
  meetings: `${M}/meetings`,
  meetingsBrief: (title?: string, attendees?: string, projectId?: string) =>
    `${M}/meetings/brief?title=${enc(title ?? '')}&attendees=${enc(attendees ?? '')}&project_id=${enc(projectId ?? '')}`,
  meeting: (id: string) => `${M}/meetings/${enc(id)}`,
  meetingTranscript: (id: string) => `${M}/meetings/${enc(id)}/transcript`,
  meetingNotes: (id: string) => `${M}/meetings/${enc(id)}/notes`,
  meetingStop: (id: string) => `${M}/meetings/${enc(id)}/stop`,
  meetingEnhance: (id: string) => `${M}/meetings/${enc(id)}/enhance`,
  meetingCommitActions: (id: string) => `${M}/meetings/${enc(id)}/commit-actions`,
  meetingSummarize: (id: string) => `${M}/meetings/${enc(id)}/summarize`,
  meetingSummary: (id: string) => `${M}/meetings/${enc(id)}/summary`,
  meetingDiagram: (id: string) => `${M}/meetings/${enc(id)}/diagram`,
  meetingConsolidate: (id: string) => `${M}/meetings/${enc(id)}/consolidate`,
  meetingsAsk: `${M}/meetings/ask`,
  /** The suffix is the caller's own query text ("" or beginning with "?"), appended as given. */
  meetingsRollup: (suffix = '') => `${M}/meetings/rollup${suffix}`,
  search: `${M}/search`,
} as const;

export type EndpointKey = keyof typeof endpoints;
