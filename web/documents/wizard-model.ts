// The document wizard's fixed tables and its pure rules: the five steps, how
// an install count reads, how an Exchange offer becomes a library record, and
// how the Documents address asks for the wizard. No state lives here.

import type {
  DesignSystemRecord,
  ExchangeItem,
  PreviewVariant,
  RegistryKind,
  ResearchBrief,
  StandardRecord,
  TemplateRecord,
} from './registry';
import { sampleBrandSystem, sampleOutline } from './samples';

export type StepKey = 'std' | 'tpl' | 'brief' | 'ds';
export type StepMode = 'library' | 'exchange' | 'ai';
/** The library record of each step. */
export interface RecordOf {
  std: StandardRecord;
  tpl: TemplateRecord;
  brief: ResearchBrief;
  ds: DesignSystemRecord;
}
export const STEP_KEYS: readonly StepKey[] = ['std', 'tpl', 'brief', 'ds'];
export const LAST_STEP = 4;

export interface StepInfo {
  label: string;
  key: StepKey | null;
  noun: string;
  heading: string;
  description: string;
}

export const STEPS: readonly StepInfo[] = [
  {
    label: 'Standards',
    key: 'std',
    noun: 'standard',
    heading: 'Create the standard',
    description:
      'Define the sections and structure this document must follow — reuse from your library, buy one on the Exchange, or generate it with AI.',
  },
  {
    label: 'Template',
    key: 'tpl',
    noun: 'template',
    heading: 'Design the template',
    description:
      'Choose the layout, type and styling the document is rendered with — from your library, the Exchange, or generated with AI. Each shows a sample of what it produces.',
  },
  {
    label: 'Research',
    key: 'brief',
    noun: 'research brief',
    heading: 'Research the document',
    description:
      'Augment each section with cited findings — reuse a brief from your library, buy one on the Exchange, or research it live with AI.',
  },
  {
    label: 'Design system',
    key: 'ds',
    noun: 'design system',
    heading: 'Apply a design system',
    description:
      'Give the document a company brand — logo, colors, fonts and graphics standards. Reuse a design system from your library, buy one on the Exchange, or build one with AI.',
  },
  {
    label: 'Create',
    key: null,
    noun: '',
    heading: 'Create the document',
    description: 'Assemble the final branded document from your standard, template, research and design system.',
  },
];

export const KIND_OF: Readonly<Record<StepKey, RegistryKind>> = {
  std: 'standards',
  tpl: 'templates',
  brief: 'briefs',
  ds: 'designsystems',
};

export const MODE_CHIP: Readonly<Record<StepMode, string>> = { library: 'Library', exchange: 'Exchange', ai: 'AI' };

export interface WizardPreselect {
  mode?: StepMode;
  standardId?: string;
  templateId?: string;
  briefId?: string;
  dsId?: string;
}

export const PRESELECT_FIELD: Readonly<Record<StepKey, keyof WizardPreselect>> = {
  std: 'standardId',
  tpl: 'templateId',
  brief: 'briefId',
  ds: 'dsId',
};

/** A step number held to 0…4; anything that is not a number is 0. */
export function clampStep(n: unknown): number {
  const v = typeof n === 'number' && Number.isFinite(n) ? Math.trunc(n) : 0;
  return Math.min(LAST_STEP, Math.max(0, v));
}

/**
 * An install count read from its display text: "1.2k" is 1200, "1,340" is
 * 1340, nothing readable is 0. A number (another client's record) is rounded.
 */
export function parseInstalls(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
  if (typeof value !== 'string' || value === '') return 0;
  const k = /^\s*([\d.]+)\s*[kK]\s*$/.exec(value);
  if (k) {
    const n = Number(k[1]);
    if (Number.isFinite(n)) return Math.round(n * 1000);
  }
  const digits = value.replace(/\D/g, '');
  return digits ? parseInt(digits, 10) : 0;
}

// ---------------------------------------------------------------------------
// Display of records of any shape

/** The value when it is text, else "". */
export const textOf = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
/** The value when it is a list, its texts only; else none. */
export const textsOf = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
/** A count for display: a finite number rounded, else 0. */
export const countOf = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? Math.round(v) : 0);

// ---------------------------------------------------------------------------
// Copies of Exchange offers

/** The record with its project, or as it is when there is none. */
export const withProject = <T extends object>(record: T, project: string): T => (project ? { ...record, project } : record);
const nonEmptyList = (v: unknown): string[] | null => {
  const list = textsOf(v);
  return list.length > 0 ? list : null;
};

export function standardCopy(id: string, item: ExchangeItem, detail: ExchangeItem | null, project: string): StandardRecord {
  const outline = nonEmptyList(detail?.outline) ?? nonEmptyList(item.outline) ?? [...sampleOutline];
  const sections = typeof detail?.sections === 'number' && Number.isFinite(detail.sections) ? detail.sections : outline.length;
  return withProject(
    {
      id,
      name: textOf(item.name),
      source: 'exchange',
      sections,
      usedBy: parseInstalls(item.installs),
      description: textOf(item.description),
      outline,
    },
    project,
  );
}

export function templateCopy(id: string, item: ExchangeItem, project: string): TemplateRecord {
  return withProject(
    {
      id,
      name: textOf(item.name),
      previewVariant: (textOf(item.previewVariant) || 'doc') as PreviewVariant,
      source: 'exchange',
      targetFormats: textOf(item.targetFormats) || 'PDF',
      description: textOf(item.description),
    },
    project,
  );
}

export function briefCopy(id: string, item: ExchangeItem, detail: ExchangeItem | null, project: string): ResearchBrief {
  const findings = nonEmptyList(detail?.findings) ?? nonEmptyList(item.findings) ?? [];
  const count = typeof item.sourceCount === 'number' && Number.isFinite(item.sourceCount) ? item.sourceCount : findings.length;
  return withProject(
    { id, topic: textOf(item.name), source: 'exchange', sourceCount: count, freshness: 'just now', findings },
    project,
  );
}

export function designSystemCopy(id: string, item: ExchangeItem, project: string): DesignSystemRecord {
  return withProject(
    {
      id,
      name: textOf(item.name),
      logo: textOf(item.logo) || 'EX',
      colors: nonEmptyList(item.colors) ?? [...sampleBrandSystem.colors],
      fonts: textOf(item.fonts) || 'Inter',
      source: 'exchange',
      usedBy: parseInstalls(item.installs),
      standards: textsOf(item.standards),
      description: textOf(item.description),
    },
    project,
  );
}

export const installedNotice = (item: ExchangeItem) => `Installed "${textOf(item.name)}" from Exchange · ${textOf(item.price)}`;
export const installFailedNotice = (item: ExchangeItem) => `Couldn't save "${textOf(item.name)}" to your library`;

export const MISSING_CHOICE = 'Select a standard, template and design system first';
export const CREATED_SAVED = 'Document created · saved to library';
export const CREATED_UNSAVED = "Document created · couldn't save it to your library";

// ---------------------------------------------------------------------------
// The address

export interface WizardRoute {
  /** "<stage>|<brief>", what tells one asking route from another. */
  key: string;
  stage: number;
  preselect: WizardPreselect | null;
}

/** The leading whole number of the text, or 0 ("2x" is 2, "x" is 0). */
export function leadingNumber(text: string | null): number {
  const m = /^\d+/.exec(text ?? '');
  return m ? parseInt(m[0], 10) : 0;
}

/** What the query asks of the wizard, or null when it does not ask for it ("new" is not "1"). */
export function wizardRoute(query: URLSearchParams): WizardRoute | null {
  if (query.get('new') !== '1') return null;
  const stage = query.get('stage') ?? '';
  const brief = query.get('brief') ?? '';
  return {
    key: `${stage}|${brief}`,
    stage: leadingNumber(stage),
    preselect: brief ? { briefId: brief, mode: 'library' } : null,
  };
}
