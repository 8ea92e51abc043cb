// The Exchange's offers of the local service, one list per registry kind, in
// the Exchange's order, each entry with the detail answer's extra fields
// beside it. Among them: a free offer and a paid one, install counts written
// "1.2k" and "1,340", a standard without an outline (in the list and in its
// detail), a standard whose outline only the detail gives, a template
// without a preview variant or formats, a brief whose findings come only in
// its detail, and a design system without colours.

/** Kind -> [listing entry, detail-only fields]. */
const OFFERS = {
  standards: [
    [
      {
        id: 'xs-soc2', name: 'SOC 2 Readiness Pack', price: 'Free', author: 'Trust Guild', installs: '1.2k',
        description: 'Controls, evidence and auditor hand-off.',
        outline: ['1. Scope', '2. Control owners', '3. Evidence log', '4. Auditor hand-off'],
      },
      { sections: 4 },
    ],
    [
      {
        id: 'xs-msa', name: 'Master Services Agreement', price: '$49', author: 'Clause & Co', installs: '1,340',
        description: 'Terms, liability, service levels and renewals.',
      },
      { outline: ['1. Parties', '2. Services', '3. Service levels', '4. Liability', '5. Term & renewal', '6. Signatures'], sections: 6 },
    ],
    [
      {
        id: 'xs-dpa', name: 'Data Processing Addendum', price: '$19', author: 'Clause & Co', installs: '312',
        description: 'Processing scope, sub-processors, transfers.',
      },
      {},
    ],
  ],
  templates: [
    [
      {
        id: 'xt-board', name: 'Board Pack — Slate', price: 'Free', author: 'Deckhouse', installs: '2.4k',
        description: 'Quiet slides for board meetings.', previewVariant: 'deck', targetFormats: 'PPTX',
      },
      {},
    ],
    [
      {
        id: 'xt-ledger', name: 'Ledger Workbook', price: '$29', author: 'Gridline', installs: '1,340',
        description: 'Inputs, calculations and a summary tab.', previewVariant: 'sheet', targetFormats: 'XLSX',
      },
      {},
    ],
    [
      { id: 'xt-plain', name: 'Plain Report', price: 'Free', author: 'Paperworks', installs: '87', description: 'One column, wide margins.' },
      {},
    ],
  ],
  briefs: [
    [
      {
        id: 'xb-churn', name: 'SaaS churn drivers 2026', price: '$49', author: 'Northstar Research', sourceCount: 18,
        findings: ['Onboarding gaps explain a third of early churn', 'Annual plans halve churn in year one'],
      },
      { findings: ['Onboarding gaps explain a third of early churn', 'Annual plans halve churn in year one', 'Support replies under 4h cut churn 9%'] },
    ],
    [
      { id: 'xb-edge', name: 'Edge inference costs', price: 'Free', author: 'Open Bench', sourceCount: 7 },
      { findings: ['On-device inference is cheaper past 40k requests a day', 'Quantised models lose under 2% accuracy'] },
    ],
  ],
  designsystems: [
    [
      {
        id: 'xd-marlow', name: 'Marlow Studio', price: 'Free', author: 'Marlow', installs: '1.2k',
        description: 'Editorial identity with a warm accent.', logo: 'MS', colors: ['#1A1A2E', '#E94560', '#F5F5F5'],
        fonts: 'Inter · Lora', standards: ['Accent on actions only', 'Serif for headlines'],
      },
      {},
    ],
    [
      {
        id: 'xd-mono', name: 'Monochrome Kit', price: '$49', author: 'Gridline', installs: '1,340',
        description: 'Black, white and one rule.', logo: 'MK', fonts: 'IBM Plex',
      },
      {},
    ],
  ],
};

export const EXCHANGE_KINDS = Object.keys(OFFERS);

/** A fresh copy of the offers: { kind: [{ item, detail }] }. */
export function exchangeSamples() {
  return Object.fromEntries(
    Object.entries(OFFERS).map(([kind, offers]) => [
      kind,
      offers.map(([item, extra]) => ({ item: structuredClone(item), detail: { ...structuredClone(item), ...structuredClone(extra) } })),
    ]),
  );
}
