// Sample data of the local service: one user in two organisations, with
// projects, a vault of notes and files, plan items, meetings, risks, work
// sessions and models. Every start gets a fresh deep copy (seed()), so tests
// may change it freely. Route modules read and write `service.data`.

import { deflateSync } from 'node:zlib';
import { writePdf } from './pdf-writer.mjs';
import { briefSamples } from './research-fixtures.mjs';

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
[[kickoff]] for the Atlas launch, or open the [reading list](vault://lists/reading.md).

- [x] Invite the team
- [ ] Import last quarter's research
- [ ] Review the launch risks #launch
`;

const KICKOFF = `---
title: Atlas launch — kickoff
project: prj_atlas
tags: [atlas, meeting-notes, pope/persons/Ada-Roux]
---
# Atlas launch — kickoff

**Goal:** ship Atlas 1.0 to the first ten customers by the end of next month.

## Decisions
- Launch with the web client first; the desktop client follows two weeks later.
- Pricing stays at the pilot level for the first quarter.

## Open questions
- Who owns the onboarding checklist? (see [[interview-notes]])
- Design review with [[Ada Roux|Ada]] before the beta. #launch
`;

const PILOT_FEEDBACK = `---
title: Pilot feedback
tags: [research, pope/orgs/Harbor-Labs]
---
# Pilot feedback

Harbor Labs ran the pilot for three weeks. They want offline search and asked
about the launch date (see [[kickoff]]). Raw call: the transcript beside this note.
#interviews
`;

const PILOT_CALL = `Mira: Thanks for joining.
Guest: Happy to. Search inside PDFs is the big one for us.
`;

const ADA = `---
tags: [pope/persons/Ada-Roux, team]
---
# Ada Roux

Runs research. Owns [[interview-notes]] and the [[pilot-feedback]] round-up.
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
list: Team offsite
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

// --- Files and Search samples -------------------------------------------
// Nested folders, a file of every preview kind, a long text and an empty
// file, and the knowledge graph the search answers from. No path here holds
// "me": the palette's tests search for it.


const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A 24 by 24 PNG: an accent square on a dark ground. */
function samplePng() {
  const size = 24;
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = [0];
    for (let x = 0; x < size; x++) {
      const inner = x >= 6 && x < 18 && y >= 6 && y < 18;
      row.push(...(inner ? [0, 235, 255] : [21, 21, 28]));
    }
    rows.push(Buffer.from(row));
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // truecolour
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', ihdr),
    pngChunk('IDAT', deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

const DIAGRAM_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120" viewBox="0 0 240 120">
  <rect x="8" y="30" width="70" height="60" rx="10" fill="#6c8cff"/>
  <rect x="162" y="30" width="70" height="60" rx="10" fill="#3fbf8f"/>
  <path d="M80 60h78" stroke="#e0a040" stroke-width="6"/>
  <text x="43" y="66" font-size="14" text-anchor="middle" fill="#fff">Web</text>
  <text x="197" y="66" font-size="14" text-anchor="middle" fill="#fff">Desk</text>
</svg>
`;

const Q1_REPORT = `---
title: Q1 report
project: prj_atlas
---
# Q1 report

Revenue grew 14% over the quarter; the pilot customers renewed at the pilot price.

## Highlights
- Atlas 1.0 reached the first ten customers.
- Field research finished its second interview round.
`;

const ANNUAL_REVIEW = `# Annual review 2025

A year of two launches. Pricing held; hiring waits for the second half.
`;

const RETRO = `Retro, Q4 2024
- Went well: the pilot shipped on time.
- To change: fewer parallel launches.
`;

const CONFIG_YAML = `sync:
  interval_minutes: 15
  folders: [notes, lists, files]
`;

const PRICING_DECISION = `# Pricing decision

Pricing stays at the pilot level for the first quarter; Mira reviews it in April.
`;

const SESSION_SUMMARY = `# Session summary — onboarding checklist

Drafted the checklist with Mira; step 3 of the old flow is dropped.
`;

const RISK_REGISTRY = `# Risk registry

| Risk | Severity | Owner |
|---|---|---|
| Launch date depends on one contractor | high | Mira Halden |
| Interview sample skews to small teams | low | Ada Roux |
`;

/** Exactly 30,000 characters of build log, numbered lines. */
function longLog() {
  const lines = [];
  let length = 0;
  for (let i = 1; length < 30_000; i++) {
    const line = `${String(i).padStart(5, '0')} build step ${i % 7 === 0 ? 'warn' : 'ok'}: compiled unit ${i} in ${(i * 37) % 900} ms\n`;
    lines.push(line);
    length += line.length;
  }
  return lines.join('').slice(0, 30_000);
}

function filesSamples(file, now) {
  return {
    'reports/q1.md': file(Q1_REPORT, now - 7 * DAY),
    'reports/2025/annual-review.md': file(ANNUAL_REVIEW, now - 40 * DAY),
    'archive/2024/q4/retro.txt': file(RETRO, now - 90 * DAY),
    'files/logo.png': file(samplePng(), now - 12 * DAY),
    'files/diagram.svg': file(DIAGRAM_SVG, now - 9 * DAY),
    'files/voice-note.mp3': file(Buffer.from('ID3\u0003\u0000\u0000\u0000\u0000\u0000\u0000', 'latin1'), now - 3 * DAY),
    'files/config.yaml': file(CONFIG_YAML, now - 20 * DAY),
    'files/long-log.txt': file(longLog(), now - 2 * DAY),
    'files/empty.txt': file(Buffer.alloc(0), now - 2 * DAY),
    'files/pitch.pptx': file(Buffer.from('PK\u0003\u0004', 'latin1'), now - 15 * DAY),
    'decisions-learnings/pricing.md': file(PRICING_DECISION, now - 6 * DAY),
    'session-summary/onboarding.md': file(SESSION_SUMMARY, now - 1 * DAY),
    'work/risk-registry.md': file(RISK_REGISTRY, now - 4 * DAY),
  };
}

/**
 * What the search answers from besides the vault: the knowledge graph of
 * people and organisations, who wrote which vault file (for "Just me"), and
 * the time the service reports.
 */
function searchSamples() {
  const person = (id, label, path = '') => ({ label, kind: 'person', path, node_id: id });
  const org = (id, label) => ({ label, kind: 'organization', path: '', node_id: id });
  const doc = (label, kind, path) => ({ label, kind, path, node_id: 'doc:' + path });
  return {
    tookMs: 40,
    authors: {
      'notes/welcome.md': 'usr_mira',
      'notes/atlas/kickoff.md': 'usr_mira',
      'notes/research/interview-notes.md': 'usr_ada',
      'lists/reading.md': 'usr_mira',
      'meetings/mtg_atlas_weekly.md': 'usr_jon',
      'reports/q1.md': 'usr_mira',
      'reports/2025/annual-review.md': 'usr_mira',
      'decisions-learnings/pricing.md': 'usr_mira',
      'session-summary/onboarding.md': 'usr_ada',
      'work/risk-registry.md': 'usr_mira',
    },
    graph: [
      {
        node_id: 'n_mira', kind_label: 'Person', title: 'Mira Halden', people: ['usr_mira'],
        snippet: 'Owner of Northwind Studio; leads the Atlas launch and its pricing.',
        connections: [org('n_northwind', 'Northwind Studio'), doc('Atlas launch — kickoff', 'note', 'notes/atlas/kickoff.md'), person('n_jon', 'Jon Ebbesen'), { label: 'Lisbon', kind: 'place', path: '', node_id: 'n_lisbon' }],
      },
      {
        node_id: 'n_jon', kind_label: 'Person', title: 'Jon Ebbesen', people: ['usr_jon'],
        snippet: 'Records the Atlas product walkthrough; runs the Atlas weekly.',
        connections: [doc('Atlas weekly', 'event', 'meetings/mtg_atlas_weekly.md'), person('n_mira', 'Mira Halden')],
      },
      {
        node_id: 'n_ada', kind_label: 'Person', title: 'Ada Roux', people: ['usr_ada'],
        snippet: 'Researcher; ran the second round of customer interviews.',
        connections: [doc('Customer interviews — round 2', 'note', 'notes/research/interview-notes.md'), org('n_orchard', 'Orchard Labs')],
      },
      {
        node_id: 'n_northwind', kind_label: 'Org', title: 'Northwind Studio', people: ['usr_mira', 'usr_jon', 'usr_ada'],
        snippet: 'The studio behind Atlas.',
        connections: [person('n_mira', 'Mira Halden'), person('n_jon', 'Jon Ebbesen'), person('n_ada', 'Ada Roux')],
      },
      {
        node_id: 'n_orchard', kind_label: 'Org', title: 'Orchard Labs', people: ['usr_ada'],
        snippet: 'Research customer; asked for search inside PDFs.',
        connections: [person('n_ada', 'Ada Roux'), { label: 'PDF search', kind: 'term', path: '', node_id: 'n_pdfsearch' }],
      },
      { node_id: 'n_harbor', kind_label: 'Org', title: 'Harbor & Vale', people: [], snippet: 'Operations customer; wants offline notes.', connections: [] },
    ],
  };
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
      'notes/research/pilots/pilot-feedback.md': file(PILOT_FEEDBACK, now - 2 * DAY),
      'notes/research/pilots/pilot-call-transcript.md': file(PILOT_CALL, now - 2 * DAY),
      'notes/Ada Roux.md': file(ADA, now - 7 * DAY),
      'lists/reading.md': file(READING, now - 5 * DAY),
      'lists/team-offsite.md': file(OFFSITE, now - 3 * DAY),
      'files/atlas-brief.pdf': file(samplePdf(), now - 4 * DAY),
      'files/budget.csv': file(BUDGET, now - 1 * DAY),
      'meetings/mtg_atlas_weekly.md': file('# Atlas weekly\n\nSee the meeting view for the summary.\n', now - 1 * DAY),
    },
    org_fernhill: {
      'notes/garden-plan.md': file('# Garden plan\n\nBeds, water rota and the seed order.\n', now - 8 * DAY),
    },
  };
  Object.assign(vault.org_northwind, filesSamples(file, now));
  Object.assign(vault.org_northwind, briefSamples(file, now));
  const search = searchSamples();
  const plan = seedPlan(now, vault);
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
        raw_notes: '- Walkthrough moves to Thursday\n- Checklist draft ready for review\n',
        // What the meeting view shows before anyone asks again: the summary
        // (its outline quotes transcript lines) and two diagrams.
        stored_summary: {
          title: 'Atlas weekly',
          overview: 'Onboarding is on track: the interview notes are summarised and the checklist draft is in the vault. The walkthrough recording moves to Thursday.',
          outline: [
            { t: 'Onboarding status', detail: 'Interview notes summarised; checklist draft ready.', ref: 'Interview notes are summarised, the checklist draft is in the vault.' },
            { t: 'Walkthrough recording', detail: 'Needs the studio on Thursday.', ref: 'I need the studio on Thursday for the walkthrough.' },
          ],
          takeaways: [
            { kind: 'decision', text: 'Record the walkthrough on Thursday.' },
            { kind: 'highlight', text: 'The checklist draft is ready for review.' },
          ],
          action_items: [{ text: 'Book the studio for the walkthrough', assignee: 'Jon Ebbesen', due: isoDay(2, now) }],
          keywords: ['onboarding', 'checklist', 'walkthrough'],
          decisions: ['Record the walkthrough on Thursday'],
          risks: ['The studio may already be booked on Thursday'],
        },
        diagrams: [
          {
            kind: 'flow',
            doc: {
              kind: 'flow', title: 'From interviews to the walkthrough',
              nodes: [
                { id: 'a', label: 'Interview notes', group: 'topic' },
                { id: 'b', label: 'Checklist draft', group: 'action' },
                { id: 'c', label: 'Walkthrough on Thursday', group: 'decision' },
              ],
              edges: [{ from: 'a', to: 'b', label: 'feeds' }, { from: 'b', to: 'c' }],
            },
          },
          {
            kind: 'timeline',
            doc: {
              kind: 'timeline', title: 'Atlas this week',
              nodes: [
                { id: 't1', label: 'Notes summarised', group: 'milestone' },
                { id: 't2', label: 'Studio booked', group: 'milestone' },
                { id: 't3', label: 'Walkthrough recorded', group: 'milestone' },
              ],
              edges: [{ from: 't1', to: 't2' }, { from: 't2', to: 't3' }],
            },
          },
        ],
      },
      {
        id: 'mtg_pricing', title: 'Pricing review', date: isoAt(-5, 14, now), duration_min: 45,
        attendees: ['Mira Halden', 'Ada Roux'], template: 'default', status: 'done',
        enhanced: false, consolidated: false, project_id: '', note_path: '',
        summary: '', actions: [], transcript: [],
      },
      {
        // Being captured right now.
        id: 'mtg_field_live', title: 'Field interview debrief', date: new Date(now - 10 * 60 * 1000).toISOString(), duration_min: 0,
        attendees: ['Ada Roux'], template: '1-1', status: 'live',
        enhanced: false, consolidated: false, project_id: 'prj_field', note_path: '',
        summary: '', actions: [], source: 'desktop-inperson',
        transcript: [
          { speaker: 'Me', ts: 4_000, text: 'Three of five teams asked for search inside PDFs.' },
          { speaker: 'Them', ts: 19_500, text: 'Harbor & Vale will send their offline notes wish list.' },
        ],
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
  return { user, orgs, projects, people, vault, plan, meetings, risks, sessions, models, search };
}

// ---------------------------------------------------------------------------
// The plan: one list of plan items per organisation, as the plan endpoints
// send them (routes/plan.mjs). Tasks are real checklist lines of a note in the
// vault ("line" counts from 1); features live only in the plan; the risk
// mirrors the registry's first risk. Scopes: "project" with the project's
// name, "master" (the shared master context) and "user" (personal).

const LAUNCH_PLAN = `---
title: Atlas launch plan
tags: [atlas, plan]
---
# Atlas launch plan

## This sprint
- [ ] Write the onboarding checklist
- [ ] Record the product walkthrough

## Research follow-ups
- [x] Summarise interview round 2
`;

const LAUNCH_PLAN_PATH = 'notes/atlas/launch-plan.md';

/** The 1-based line of a checklist entry with that title. */
function lineOf(textOfNote, title) {
  const at = textOfNote.split('\n').findIndex((l) => /^\s*[-*+] \[[ xX]\] /.test(l) && l.endsWith(title));
  if (at === -1) throw new Error(`seed: no checklist line "${title}"`);
  return at + 1;
}

function seedPlan(now, vault) {
  vault.org_northwind[LAUNCH_PLAN_PATH] = { content: Buffer.from(LAUNCH_PLAN, 'utf8'), modified: new Date(now - 2 * DAY).toISOString() };
  const day = (offset) => isoDay(offset, now);
  const atlas = { scope: 'project', project: 'Atlas launch' };
  const task = (id, title, section, fields, meta) => ({
    id, type: 'task', title, checked: false, source: LAUNCH_PLAN_PATH, line: lineOf(LAUNCH_PLAN, title), section, ...fields, meta,
  });
  const feature = (id, title, fields, meta) => ({ id, type: 'feature', title, checked: meta.status === 'done', source: '', line: 0, section: '', ...fields, meta });
  return {
    org_northwind: [
      task('tsk_1', 'Write the onboarding checklist', 'This sprint', atlas, {
        status: 'in-progress', priority: 'high', assignee: 'Mira Halden', start: day(-2), due: day(3), duration: 4,
        parent: 'ftr_1', tags: ['onboarding'], progress: 40, order: 0,
      }),
      task('tsk_2', 'Record the product walkthrough', 'This sprint', atlas, {
        status: 'todo', assignee: 'Jon Ebbesen', start: day(3), due: day(6), duration: 2, deps: ['tsk_1'], parent: 'ftr_1', tags: ['video'], order: 1,
      }),
      task('tsk_3', 'Summarise interview round 2', 'Research follow-ups', { scope: 'project', project: 'Field research', checked: true }, {
        status: 'done', assignee: 'Ada Roux', start: day(-6), due: day(-1), tags: ['research'],
      }),
      feature('ftr_1', 'Customer onboarding', atlas, { status: 'in-progress', priority: 'high', start: day(-2), due: day(6), tags: ['onboarding'] }),
      feature('ftr_2', 'Offline notes', { scope: 'master' }, { status: 'backlog', description: 'Asked for by Harbor & Vale in the interviews.', tags: ['request'] }),
      feature('ftr_3', 'Weekly review template', { scope: 'user' }, { status: 'todo', priority: 'low', due: day(4) }),
      {
        id: 'rsk_1', type: 'risk', title: 'Launch date depends on one contractor', checked: false,
        source: 'notes/atlas/kickoff.md', line: 0, section: '', ...atlas,
        risk: {
          severity: 'high', likelihood: 'medium', status: 'open', acked: false,
          description: 'Only one contractor knows the payment integration; if they are unavailable the launch slips.',
          mitigation: 'Line up a second contractor by Friday.',
          contingency: 'Launch without in-app payments and invoice the first customers by hand.',
          trigger: 'No contractor reply within two working days.',
        },
        meta: { priority: 'urgent', due: day(10) },
      },
    ],
    org_fernhill: [],
  };
}
