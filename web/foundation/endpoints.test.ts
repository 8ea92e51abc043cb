import { describe, expect, it } from 'vitest';
import { endpoints } from './endpoints';

describe('endpoints', () => {
  it('holds the 52 named paths in order', () => {
    expect(Object.keys(endpoints)).toEqual([
      'me', 'orgs', 'sessions', 'sessionsScoped', 'session', 'ingestJobs', 'ingestJobsSSE', 'audit', 'auditSSE',
      'ingestPhoto', 'ingestDoc', 'ingestVoice', 'projects', 'defaultProj', 'chat', 'llmRegistry', 'vaultUpload',
      'vaultTree', 'vaultFile', 'popeRegistry', 'convBatch', 'convStats', 'convPurge', 'capabilities', 'notes',
      'chatSessions', 'chatDetail', 'nextSteps', 'risks', 'riskPatch', 'inkOCR', 'planner', 'lists', 'plan',
      'planMeta', 'planTask', 'planFeature', 'meetings', 'meetingsBrief', 'meeting', 'meetingTranscript',
      'meetingNotes', 'meetingStop', 'meetingEnhance', 'meetingCommitActions', 'meetingSummarize', 'meetingSummary',
      'meetingDiagram', 'meetingConsolidate', 'meetingsAsk', 'meetingsRollup', 'search',
    ]);
    for (const v of Object.values(endpoints)) {
      const path = typeof v === 'function' ? (v as (...a: string[]) => string)('x') : v;
      expect(path.startsWith('/api/mobile/')).toBe(true);
    }
  });

  it.each([
    [endpoints.sessionsScoped('user', 'prj 1'), '/api/mobile/sessions?scope=user&project=prj%201'],
    [endpoints.sessionsScoped('org', ''), '/api/mobile/sessions?scope=org'],
    [endpoints.sessionsScoped('org'), '/api/mobile/sessions?scope=org'],
    [endpoints.session('s/1', 'week'), '/api/mobile/sessions/s%2F1?rollup=week'],
    [endpoints.session('s1'), '/api/mobile/sessions/s1'],
    [endpoints.chatDetail('a/b?c', '2026-01-02'), '/api/mobile/chat/a%2Fb%3Fc?date=2026-01-02'],
    [endpoints.riskPatch("r'(1)"), "/api/mobile/risks/r'(1)"],
    [endpoints.planner('ü'), '/api/mobile/planner/%C3%BC'],
    [endpoints.meetingsBrief(), '/api/mobile/meetings/brief?title=&attendees=&project_id='],
    [endpoints.meetingsBrief('Q&A', 'a,b', 'p'), '/api/mobile/meetings/brief?title=Q%26A&attendees=a%2Cb&project_id=p'],
    [endpoints.meetingCommitActions('m 1'), '/api/mobile/meetings/m%201/commit-actions'],
    [endpoints.meetingsRollup(), '/api/mobile/meetings/rollup'],
    [endpoints.meetingsRollup('?week=2026-W02&x=a b'), '/api/mobile/meetings/rollup?week=2026-W02&x=a b'],
  ])('%s', (got, want) => {
    expect(got).toBe(want);
  });
});
