// Records the Memory surface reads, added beside the sample data by the tests
// that want them (the seed's own records stay as they are, so other surfaces'
// figures do not move):
//
//   addMemoryRecords(svc.data);               // now = Date.now()
//   Object.assign(svc.data, memorySeed(t));   // the whole sample, made at time t
//
// Sessions with transcripts (one of a single message, a roll-up, one without a
// project, messages in the alternative names `content` and `timestamp`, a
// message with markup that must not run), risks in every scope (the user's,
// another user's, a project's written "vault:…", elsewhere; one "moderate",
// one without severity), and decisions files in the organisation's, the
// user's and the projects' folders, among them "Key-Decisions.md".

import { seed } from './seed.mjs';

const MINUTE = 60 * 1000;
const HOUR = 60 * MINUTE;

export const HOSTILE_MESSAGE = '<img src=x onerror="window.__x=1"> should stay text';

function file(content, at) {
  return { content: Buffer.from(content, 'utf8'), modified: new Date(at).toISOString() };
}

export function memorySessions(now) {
  const at = (ms) => new Date(now - ms).toISOString();
  return [
    {
      id: 'ses_m1', title: 'Where the launch plan lives', summary: 'Asked where the launch plan lives',
      started_at: at(20 * MINUTE), minutes: 15, message_count: 1, project_id: '', user_id: 'usr_mira', agent_id: 'pallix-assistant',
      messages: [
        { role: 'user', text: 'Where is the plan? I looked in notes/atlas/kickoff.md and files/budget.csv.', ts: at(5 * MINUTE) },
      ],
    },
    {
      id: 'ses_m2', title: 'Weekly roll-up', summary: 'Weekly roll-up of the field research',
      started_at: at(3 * HOUR), minutes: 30, message_count: 3, project_id: 'field_research-notes', user_id: 'usr_mira',
      agent_id: 'pallix-rollup', rollup: 'week',
      messages: [
        { role: 'user', content: 'Sum up the week: planner/launch.md, then the nextsteps.', timestamp: at(3 * HOUR) },
        { role: 'assistant', content: 'Done. **planner/launch.md** has two open tasks; see notes/research/interview-notes.md.', timestamp: at(170 * MINUTE) },
        { role: 'assistant', content: HOSTILE_MESSAGE, timestamp: at(160 * MINUTE) },
      ],
    },
    {
      id: 'ses_m3', title: 'Jon on the website', summary: 'Website copy review',
      started_at: at(26 * HOUR), minutes: 40, message_count: 6, project_id: 'prj_site', user_id: 'usr_jon', agent_id: 'pallix-assistant',
      messages: [{ role: 'user', text: 'Review the hero copy.', ts: at(26 * HOUR) }],
    },
  ];
}

export function memoryRisks() {
  return [
    { id: 'rsk_m1', title: 'Vendor contract still unsigned', severity: 'critical', likelihood: 'high', status: 'open', owner: 'usr_mira', source: 'users/usr_mira/risks/vendor.md', description: 'The hosting vendor has not countersigned.' },
    { id: 'rsk_m2', title: 'Laptop refresh backlog', severity: 'moderate', status: 'watching', owner: 'usr_jon', source: 'users/usr_jon/risks/laptops.md' },
    { id: 'rsk_m3', title: 'Staging costs for Atlas', severity: 'medium', status: 'open', project: 'prj_atlas', source: 'vault:projects/prj_atlas/risks/staging.md' },
    { id: 'rsk_m4', title: 'Unrated: office move', status: 'open', source: 'notes/risks/office-move.md' },
  ];
}

export function memoryVault(now) {
  const day = 24 * HOUR;
  return {
    'users/usr_mira/decisions-learnings/2024-03-05_0930-sync.md': file('# Sync\n\nDecided to keep the weekly sync at 9:30.\n', now - 400 * day),
    'users/usr_mira/decisions-learnings/Key-Decisions.md': file('# Key decisions\n\nThe summary of every decision.\n', now - 2 * day),
    'users/usr_mira/decisions-learnings/key-decisions-2024.md': file('# Key decisions 2024\n\nLast year in one page.\n', now - 300 * day),
    'decisions-learnings/Key-Decisions.md': file('# Key decisions (org)\n', now - 2 * day),
    'decisions-learnings/2026-02-20-launch-window.md': file('# Launch window\n\nWe launch in the second week of April.\n', now - 10 * day),
    'projects/prj_atlas/decisions-learnings/2026-02-25-staging.md': file('# Staging\n\nOne staging stack for Atlas.\n', now - 5 * day),
    'projects/prj_field/decisions-learnings/2026-02-26_1400-sample-size.md': file('# Sample size\n\nTwenty interviews per round.\n', now - 4 * day),
  };
}

/** Adds the records to the northwind organisation of `data` (a seed). */
export function addMemoryRecords(data, now = Date.now()) {
  data.sessions.org_northwind.push(...memorySessions(now));
  data.risks.org_northwind.push(...memoryRisks());
  Object.assign(data.vault.org_northwind, memoryVault(now));
  return data;
}

/** The sample data made at `now`, with these records: for a page whose clock is set to `now`. */
export function memorySeed(now) {
  return addMemoryRecords(seed(now), now);
}
