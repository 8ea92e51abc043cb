// Sample data of the local service: one user in two organisations, with
// projects, a vault of notes and files, plan items, meetings, risks, work
// sessions and models. Every start gets a fresh deep copy (seed()), so tests
// may change it freely. Route modules read and write `service.data`.

import { writePdf } from './pdf-writer.mjs';

const DAY = 24 * 3600 * 1000;

function isoDay(offsetDays, base = Date.now()) {
  return new Date(base + offsetDays * DAY).toISOString().slice(0, 10);
}

function isoAt(offsetDays, hour, base = Date.now()) {
  const d = new Date(base + offsetDays * DAY);
  d.setUTCHours(hour, 0, 0, 0);
  return d.toISOString();
}

const WELCOME = `---
title: Welcome to the Northwind vault
tags: [onboarding, handbook]
---
# Welcome to the Northwind vault

This vault holds the studio's notes, lists and files. Start with
[[atlas/kickoff]] for the Atlas launch, or open the [reading list](vault://lists/reading.md).

- [x] Invite the team
- [ ] Import last quarter's research
- [ ] Review the launch risks #launch
`;

const KICKOFF = `---
title: Atlas launch — kickoff
project: prj_atlas
tags: [atlas, meeting-notes]
---
# Atlas launch — kickoff

**Goal:** ship Atlas 1.0 to the first ten customers by the end of next month.

## Decisions
- Launch with the web client first; the desktop client follows two weeks later.
- Pricing stays at the pilot level for the first quarter.

## Open questions
- Who owns the onboarding checklist? (see [[research/interview-notes]])
`;

const INTERVIEWS = `---
title: Customer interviews — round 2
project: prj_field
tags: [research, interviews]
---
# Customer interviews — round 2

Five interviews, 40 minutes each. Recurring themes:

1. Search must find text inside PDFs.
2. Meeting summaries are read more often than the transcripts.
3. Teams want one plan per project, not per person.

| Customer | Role | Top request |
|---|---|---|
| Harbor & Vale | Operations lead | Offline notes |
| Quill Partners | Founder | Shared plans |
| Orchard Labs | Researcher | PDF search |
`;

const READING = `---
title: Reading list
type: list
columns: [Title, Author, Status]
---
| Title | Author | Status |
|---|---|---|
| Shape Up | R. Singer | done |
| The Mom Test | R. Fitzpatrick | reading |
| Working in Public | N. Eghbal | to read |
`;

const OFFSITE = `---
list: Offsite budget
columns:
  - {name: Item, type: text}
  - {name: Cost, type: money}
  - {name: Due, type: date}
  - {name: Status, type: select, options: Open|Booked|Paid}
  - {name: Approved, type: checkbox}
---
| Item | Cost | Due | Status | Approved |
| --- | --- | --- | --- | --- |
| Venue deposit | 1200 | 2026-04-10 | Booked | true |
| Train tickets | 486.5 | 2026-04-20 | Open | false |
| Catering | 940 | 2026-05-02 | Open |  |
`;

const BUDGET = `item,quarter,amount_eur
Design contractors,Q3,18000
Cloud hosting,Q3,4200
Field research travel,Q3,6100
Launch event,Q4,9500
`;

// A one-page PDF with the text "Atlas brief".
function samplePdf() {
  return writePdf({ pages: [['Atlas brief']], size: [612, 792], fontSize: 28 });
}

export function seed(now = Date.now()) {
  const user = {
    id: 'usr_mira',
    name: 'Mira Halden',
    email: 'mira.halden@northwind.example',
    role: 'owner',
  };
  const orgs = [
    { id: 'org_northwind', name: 'Northwind Studio', has_pod: true, role: 'owner', plan: 'team' },
    { id: 'org_fernhill', name: 'Fernhill Collective', has_pod: false, role: 'member', plan: 'free' },
  ];
  const projects = {
    org_northwind: [
      { id: 'prj_atlas', name: 'Atlas launch', status: 'active', color: '#6c8cff', owner: 'usr_mira' },
      { id: 'prj_field', name: 'Field research', status: 'active', color: '#3fbf8f', owner: 'usr_mira' },
      { id: 'prj_site', name: 'Website refresh', status: 'paused', color: '#e0a040', owner: 'usr_jon' },
    ],
    org_fernhill: [{ id: 'prj_garden', name: 'Community garden', status: 'active', color: '#7fbf3f', owner: 'usr_mira' }],
  };
  const people = [
    { id: 'usr_mira', name: 'Mira Halden', initials: 'MH' },
    { id: 'usr_jon', name: 'Jon Ebbesen', initials: 'JE' },
    { id: 'usr_ada', name: 'Ada Roux', initials: 'AR' },
  ];
  const file = (content, at = now - 3 * DAY) => ({
    content: Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8'),
    modified: new Date(at).toISOString(),
  });
  const vault = {
    org_northwind: {
      'notes/welcome.md': file(WELCOME, now - 10 * DAY),
      'notes/atlas/kickoff.md': file(KICKOFF, now - 6 * DAY),
      'notes/research/interview-notes.md': file(INTERVIEWS, now - 2 * DAY),
      'lists/reading.md': file(READING, now - 5 * DAY),
      'lists/offsite-budget.md': file(OFFSITE, now - 3 * DAY),
      'files/atlas-brief.pdf': file(samplePdf(), now - 4 * DAY),
      'files/budget.csv': file(BUDGET, now - 1 * DAY),
      'meetings/mtg_atlas_weekly.md': file('# Atlas weekly\n\nSee the meeting view for the summary.\n', now - 1 * DAY),
    },
    org_fernhill: {
      'notes/garden-plan.md': file('# Garden plan\n\nBeds, water rota and the seed order.\n', now - 8 * DAY),
    },
  };
  const plan = {
    org_northwind: [
      { id: 'tsk_1', kind: 'task', title: 'Write the onboarding checklist', project_id: 'prj_atlas', assignee: 'usr_mira', status: 'in_progress', start: isoDay(-2, now), due: isoDay(3, now), estimate_h: 6, parent_id: 'ftr_1', depends_on: [] },
      { id: 'tsk_2', kind: 'task', title: 'Record the product walkthrough', project_id: 'prj_atlas', assignee: 'usr_jon', status: 'todo', start: isoDay(3, now), due: isoDay(6, now), estimate_h: 4, parent_id: 'ftr_1', depends_on: ['tsk_1'] },
      { id: 'tsk_3', kind: 'task', title: 'Summarise interview round 2', project_id: 'prj_field', assignee: 'usr_ada', status: 'done', start: isoDay(-6, now), due: isoDay(-1, now), estimate_h: 3, depends_on: [] },
      { id: 'ftr_1', kind: 'feature', title: 'Customer onboarding', project_id: 'prj_atlas', status: 'in_progress', start: isoDay(-2, now), due: isoDay(6, now) },
      { id: 'rsk_plan_1', kind: 'risk', title: 'Walkthrough slips past the launch', project_id: 'prj_atlas', status: 'open', severity: 'medium' },
    ],
    org_fernhill: [],
  };
  const meetings = {
    org_northwind: [
      {
        id: 'mtg_atlas_weekly', title: 'Atlas weekly', date: isoAt(-1, 9, now), duration_min: 30,
        attendees: ['Mira Halden', 'Jon Ebbesen', 'Ada Roux'], template: 'standup', status: 'done',
        enhanced: true, consolidated: false, project_id: 'prj_atlas', note_path: 'meetings/mtg_atlas_weekly.md',
        summary: 'Onboarding checklist on track; walkthrough recording moves to Thursday.',
        actions: [{ text: 'Book the studio for the walkthrough', owner: 'Jon Ebbesen', due: isoDay(2, now) }],
        transcript: [
          { speaker: 'Mira Halden', t: 0, text: 'Quick round: where are we with onboarding?' },
          { speaker: 'Ada Roux', t: 12, text: 'Interview notes are summarised, the checklist draft is in the vault.' },
          { speaker: 'Jon Ebbesen', t: 31, text: 'I need the studio on Thursday for the walkthrough.' },
        ],
      },
      {
        id: 'mtg_pricing', title: 'Pricing review', date: isoAt(-5, 14, now), duration_min: 45,
        attendees: ['Mira Halden', 'Ada Roux'], template: 'default', status: 'done',
        enhanced: false, consolidated: false, project_id: '', note_path: '',
        summary: '', actions: [], transcript: [],
      },
    ],
    org_fernhill: [],
  };
  const risks = {
    org_northwind: [
      { id: 'rsk_1', title: 'Launch date depends on one contractor', severity: 'high', likelihood: 'medium', status: 'open', project_id: 'prj_atlas', owner: 'usr_mira', mitigation: 'Line up a second contractor by Friday.' },
      { id: 'rsk_2', title: 'Interview sample skews to small teams', severity: 'low', likelihood: 'high', status: 'watching', project_id: 'prj_field', owner: 'usr_ada', mitigation: '' },
    ],
    org_fernhill: [],
  };
  const sessions = {
    org_northwind: [
      { id: 'ses_1', title: 'Drafted the onboarding checklist', started_at: isoAt(-1, 10, now), minutes: 95, project_id: 'prj_atlas', user_id: 'usr_mira', decisions: ['Checklist lives in the vault, not in the plan'], learnings: ['Customers skip step 3 of the old flow'] },
      { id: 'ses_2', title: 'Interview synthesis', started_at: isoAt(-2, 13, now), minutes: 120, project_id: 'prj_field', user_id: 'usr_ada', decisions: [], learnings: ['PDF search is the top request'] },
    ],
    org_fernhill: [],
  };
  const models = [
    { id: 'pallix-large', name: 'Pallix Large', provider: 'pallix', default: true, context_tokens: 200000, capabilities: ['tools', 'vision'] },
    { id: 'pallix-fast', name: 'Pallix Fast', provider: 'pallix', default: false, context_tokens: 64000, capabilities: ['tools'] },
  ];
  return { user, orgs, projects, people, vault, plan, meetings, risks, sessions, models };
}
