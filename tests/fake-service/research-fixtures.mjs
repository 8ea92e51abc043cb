// Research samples of the local service: the briefs folder of the vault (one
// brief saved by a research session, with its markdown beside it, one record
// of the document studio with only its seven fields, and the studio's marker
// that the folder was seeded), and the brief markdown that the chat answers a
// consolidation request with.

export const BRIEFS_FOLDER = 'documents/registry/briefs';
export const SEEDED_BRIEF_ID = 'rb-mk5a9c00-1b7k2q';
export const STUDIO_BRIEF_ID = 'brief-team-size-themes';

const SEEDED_BRIEF = {
  id: SEEDED_BRIEF_ID,
  topic: 'Onboarding drop-off across the pilot teams',
  source: 'yours',
  sourceCount: 3,
  freshness: '2d ago',
  findings: [
    'New teams leave the old flow at step 3 [1]',
    'Search inside PDFs is the first request of the pilot teams [2]',
    'A written set-up guide shortens the first week for small teams [3]',
  ],
  project: 'prj_field',
  title: 'Onboarding drop-off across the pilot teams',
  question: 'Where do new teams drop off during onboarding, per the pilots?',
  summary: 'New teams leave the old flow at step 3 [1]; what keeps them is search inside their own PDFs [2].',
  sections: [
    {
      h: 'Evidence',
      body: ['Interviewed customers skipped step 3 of the old flow ', { cite: 1 }, '; Harbor Labs asked for PDF search first ', { cite: 2 }, '.'],
    },
    { h: 'Implication', body: ['Ship a written set-up guide with the first release ', { cite: 3 }, '.'] },
  ],
  sources: [
    { n: 1, origin: 'vault', title: 'Customer interviews — round 2', meta: 'notes/research/interview-notes.md', ref: 'notes/research/interview-notes.md' },
    { n: 2, origin: 'vault', title: 'Pilot feedback', meta: 'Northwind vault · markdown', ref: 'notes/research/pilots/pilot-feedback.md' },
    { n: 3, origin: 'web', title: 'Onboarding benchmarks 2025', meta: 'research.example · 2025', ref: 'https://research.example/onboarding-2025' },
  ],
  scope: ['web', 'docs', 'vault', 'connectors', 'mcp', 'tolvo', 'datareg'],
  date: 'Jan 8, 2026',
  tokens: '412 tokens',
  author: 'Mira Halden · Lyrvan',
  createdBy: 'ai',
  live: true,
};

export const SEEDED_BRIEF_MD = `---
id: ${SEEDED_BRIEF_ID}
title: "Onboarding drop-off across the pilot teams"
question: "Where do new teams drop off during onboarding, per the pilots?"
date: Jan 8, 2026
freshness: 2d ago
tokens: "412 tokens"
author: "Mira Halden · Lyrvan"
scope: [web, docs, vault, connectors, mcp, tolvo, datareg]
project: prj_field
sources: 3
createdBy: ai
kind: research-brief
---
# Onboarding drop-off across the pilot teams

> Where do new teams drop off during onboarding, per the pilots?

_Jan 8, 2026 · fresh: 2d ago · 3 sources · 412 tokens · Mira Halden · Lyrvan_

## Executive summary
New teams leave the old flow at step 3 [1]; what keeps them is search inside their own PDFs [2].

## Key findings
- New teams leave the old flow at step 3 [1]
- Search inside PDFs is the first request of the pilot teams [2]
- A written set-up guide shortens the first week for small teams [3]

## Evidence
Interviewed customers skipped step 3 of the old flow [1]; Harbor Labs asked for PDF search first [2].

## Implication
Ship a written set-up guide with the first release [3].

## Source scope used
Web · Document · Vault · Connector · MCP · Data Tolvo · Data Registry

## Sources
[1] Vault — Customer interviews — round 2 (notes/research/interview-notes.md) — notes/research/interview-notes.md
[2] Vault — Pilot feedback (Northwind vault · markdown) — notes/research/pilots/pilot-feedback.md
[3] Web — Onboarding benchmarks 2025 (research.example · 2025) — https://research.example/onboarding-2025
`;

/** A record as the document studio writes it: these seven fields only. */
const STUDIO_BRIEF = {
  id: STUDIO_BRIEF_ID,
  topic: 'Interview themes by team size',
  source: 'exchange',
  sourceCount: 9,
  freshness: '3d ago',
  findings: ['Small teams ask for offline notes first', 'Larger teams ask for audit trails'],
  project: 'prj_site',
};

/** The folder's files, keyed by vault path, made with the seed's `file` helper. */
export function briefSamples(file, now) {
  const DAY = 24 * 3600 * 1000;
  return {
    [`${BRIEFS_FOLDER}/.seeded`]: file(new Date(now - 5 * DAY).toISOString(), now - 5 * DAY),
    [`${BRIEFS_FOLDER}/${STUDIO_BRIEF_ID}.json`]: file(JSON.stringify(STUDIO_BRIEF, null, 2), now - 3 * DAY),
    [`${BRIEFS_FOLDER}/${SEEDED_BRIEF_ID}.json`]: file(JSON.stringify({ ...SEEDED_BRIEF, markdown: SEEDED_BRIEF_MD }, null, 2), now - 2 * DAY),
    [`${BRIEFS_FOLDER}/${SEEDED_BRIEF_ID}.md`]: file(SEEDED_BRIEF_MD, now - 2 * DAY),
  };
}

export const CONSOLIDATE_PREFIX = 'Consolidate this research session';

/** A consolidation request: its prompt's opening words, and no research flag. */
export function isConsolidation(body) {
  return !body.research && body.prompt.startsWith(CONSOLIDATE_PREFIX);
}

const SOURCE_ENTRY = /^\[(\d+)\] (.+?) — (.+) \((.*)\)$/;

/**
 * The brief markdown answering a consolidation prompt: its question and its
 * numbered sources, cited in the findings and the synthesis.
 */
export function consolidationReply(prompt) {
  const lines = prompt.split('\n');
  const question = (lines.find((l) => l.startsWith('RESEARCH QUESTION: ')) || '').slice('RESEARCH QUESTION: '.length).trim();
  const from = lines.indexOf('SOURCES ALREADY GATHERED (use these citation numbers exactly):');
  const sources = [];
  for (let i = from + 1; from !== -1 && i < lines.length && lines[i] !== ''; i++) {
    const m = SOURCE_ENTRY.exec(lines[i]);
    if (m) sources.push({ n: Number(m[1]), origin: m[2], title: m[3], meta: m[4] });
  }
  const topic = question.replace(/[?]+$/, '') || 'the question';
  const cite = (i) => (sources[i] ? ` [${sources[i].n}]` : '');
  const origins = [...new Set(sources.map((s) => s.origin))];
  const out = [
    `# Findings on ${topic.charAt(0).toLowerCase() + topic.slice(1)}`,
    `> ${question}`,
    '',
    `_today · fresh: just now · ${sources.length} sources · tokens · Lyrvan_`,
    '',
    '## Executive summary',
    sources.length
      ? `The sources in scope answer the question directly${cite(0)}, and they agree on the main point${cite(1) || cite(0)}.`
      : 'Nothing in scope answers the question: not found in scope.',
    '',
    '## Key findings',
    ...(sources.length ? sources.slice(0, 4).map((s) => `- ${s.title} bears on the question [${s.n}]`) : ['- not found in scope']),
    '',
    '## Evidence and interpretation',
    sources.length ? `The strongest evidence comes from ${sources[0].title}${cite(0)}.` : 'No evidence was found in scope.',
    '',
    '## Confidence & gaps',
    '- Moderate: the sources are few and recent.',
    '',
    '## Recommended next steps',
    '- Check the findings with the project owner.',
    '',
    '## Source scope used',
    origins.join(' · ') || 'Vault',
    '',
    '## Sources',
    ...sources.map((s) => `[${s.n}] ${s.origin} — ${s.title} (${s.meta})`),
  ];
  return out.join('\n');
}
