// The studio's built-in records: what a new vault's registry starts with, and
// the values the builder falls back to when a made or copied record lacks
// content. Each record's keys are in the order its file stores them.

import type { DesignSystemRecord, ResearchBrief, StandardRecord, TemplateRecord } from './registry';

export const sampleStandards: readonly StandardRecord[] = [
  {
    id: 'std-consulting-sow',
    name: 'Consulting SOW',
    source: 'exchange',
    sections: 9,
    usedBy: 12,
    description: 'Scope, deliverables, acceptance criteria, commercials, governance.',
    outline: [
      '1. Engagement overview',
      '2. Scope of work',
      '3. Deliverables',
      '4. Acceptance criteria',
      '5. Assumptions & dependencies',
      '6. Commercials',
      '7. Governance & cadence',
      '8. Change control',
      '9. Signatures',
    ],
  },
  {
    id: 'std-qbr',
    name: 'Quarterly Business Review',
    source: 'exchange',
    sections: 7,
    usedBy: 34,
    description: 'Account health, outcomes, adoption, risks, roadmap, asks.',
    outline: [
      '1. Account health',
      '2. Outcomes delivered',
      '3. Adoption & usage',
      '4. Open risks',
      '5. Roadmap',
      '6. Commercial summary',
      '7. Asks & next steps',
    ],
  },
  {
    id: 'std-risk',
    name: 'Risk Register',
    source: 'yours',
    sections: 5,
    usedBy: 6,
    description: 'Risk statement, likelihood, impact, owner, mitigation.',
    outline: ['1. Risk statement', '2. Likelihood & impact', '3. Owner', '4. Mitigation', '5. Status'],
  },
  {
    id: 'std-proposal',
    name: 'Proposal',
    source: 'exchange',
    sections: 8,
    usedBy: 28,
    description: 'Context, approach, scope, team, timeline, pricing.',
    outline: ['1. Context', '2. Approach', '3. Scope of work', '4. Team', '5. Timeline', '6. Pricing', '7. Terms', '8. Appendix'],
  },
  {
    id: 'std-brief',
    name: 'Executive Brief',
    source: 'yours',
    sections: 4,
    usedBy: 19,
    description: 'Situation, recommendation, rationale, ask.',
    outline: ['1. Situation', '2. Recommendation', '3. Rationale', '4. Ask'],
  },
];

export const sampleTemplates: readonly TemplateRecord[] = [
  {
    id: 'tpl-consulting',
    name: 'Consulting Report',
    previewVariant: 'doc',
    source: 'exchange',
    targetFormats: 'DOCX · PDF',
    description: 'Serif headings, two-column body, footnotes.',
  },
  {
    id: 'tpl-deck',
    name: 'Executive Deck — Dark',
    previewVariant: 'deck',
    source: 'exchange',
    targetFormats: 'PPTX',
    description: 'Dark canvas, cyan accents, section dividers.',
  },
  {
    id: 'tpl-memo',
    name: 'One-Page Memo',
    previewVariant: 'memo',
    source: 'yours',
    targetFormats: 'DOCX',
    description: 'Single column, decision-first layout.',
  },
  {
    id: 'tpl-model',
    name: 'Financial Model',
    previewVariant: 'sheet',
    source: 'exchange',
    targetFormats: 'XLSX',
    description: 'Assumptions, drivers and outputs tabs.',
  },
  {
    id: 'tpl-proposal',
    name: 'Proposal Cover',
    previewVariant: 'doc',
    source: 'exchange',
    targetFormats: 'PDF',
    description: 'Cover, executive summary, pricing table.',
  },
];

export const sampleBriefs: readonly ResearchBrief[] = [
  {
    id: 'brief-asr',
    topic: 'Streaming ASR latency benchmarks',
    source: 'yours',
    sourceCount: 14,
    freshness: '2d ago',
    findings: [
      'p95 under 2s achievable with on-device VAD',
      'Vendor A trails Vendor B by 340ms at p95',
      'Batching beyond 120ms erodes responsiveness',
    ],
  },
  {
    id: 'brief-market',
    topic: 'Voice-AI competitive landscape',
    source: 'yours',
    sourceCount: 22,
    freshness: '1w ago',
    findings: [
      'Three incumbents, two funded entrants',
      'Pricing converging on per-minute + platform fee',
      'Sovereignty is the emerging differentiator',
    ],
  },
  {
    id: 'brief-pricing',
    topic: 'Enterprise pricing comparables',
    source: 'yours',
    sourceCount: 9,
    freshness: '3d ago',
    findings: [
      'Median platform fee $48k/yr',
      'Usage tiers cluster at three breakpoints',
      'Discounting norms 12–18% at annual commit',
    ],
  },
];

export const sampleDesignSystems: readonly DesignSystemRecord[] = [
  {
    id: 'ds-yarrowfen',
    name: 'Yarrowfen Brand',
    logo: 'YF',
    colors: ['#0B3D2E', '#1F8A5B', '#C8A24B', '#0E1B14'],
    fonts: 'Söhne · Tiempos',
    source: 'yours',
    usedBy: 8,
    description: 'Primary brand system for Yarrowfen Labs.',
    standards: ['Logo clear-space ≥ 1× mark', 'Green on ink only', 'Grid 8pt · radius 6px', 'Numerals in Tiempos'],
  },
  {
    id: 'ds-halvenda',
    name: 'Halvenda Group',
    logo: 'HG',
    colors: ['#06080F', '#00EBFF', '#4ADE80', '#F5F7FA'],
    fonts: 'Inter · IBM Plex',
    source: 'yours',
    usedBy: 14,
    description: 'Corporate identity for Halvenda Group.',
    standards: ['One accent — neural cyan', 'Opacity-driven text steps', 'Radius 8px in app shell', 'No gradients but the orvane glow'],
  },
];

/** The outline of a standard copied or made without one. */
export const sampleOutline: readonly string[] = [
  '1. Purpose & scope',
  '2. Data classification',
  '3. Access controls',
  '4. Vendor assessment',
  '5. Incident response',
  '6. Evidence & audit',
  '7. Remediation plan',
  '8. Sign-off',
];

/** The findings of a brief made without any. */
export const sampleFindings: readonly string[] = [
  'Zero-trust adoption up 34% YoY in mid-market',
  'Median time-to-detect fell to 4.2 hours',
  'Sovereignty now cited by 61% of enterprise buyers',
];

/** The brand kit of a design system made by the assistant; it has no name. */
export const sampleBrandSystem: Readonly<Pick<DesignSystemRecord, 'logo' | 'colors' | 'fonts' | 'standards'>> = {
  logo: 'AI',
  colors: ['#0E1116', '#00EBFF', '#F5B23B', '#F5F7FA'],
  fonts: 'Inter · IBM Plex Serif',
  standards: ['Logo clear-space ≥ 1× mark', 'Contrast AA across all pairs', '8pt grid · radius 8px', 'Accent used only for action'],
};
