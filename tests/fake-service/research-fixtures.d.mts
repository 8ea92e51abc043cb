// Types of the research samples of the local service.

export const BRIEFS_FOLDER: string;
export const SEEDED_BRIEF_ID: string;
export const STUDIO_BRIEF_ID: string;
/** The markdown file of the seeded research brief, also its record's `markdown`. */
export const SEEDED_BRIEF_MD: string;
export const CONSOLIDATE_PREFIX: string;

export function briefSamples(
  file: (content: string, at?: number) => { content: Buffer; modified: string },
  now: number,
): Record<string, { content: Buffer; modified: string }>;
export function isConsolidation(body: { prompt: string; research?: boolean }): boolean;
/** The brief markdown that answers a consolidation prompt. */
export function consolidationReply(prompt: string): string;
