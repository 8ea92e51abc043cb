// The shape of a plan item as the service sends it. The store normalises
// `checked`, `line` and `meta`; every other field the service sends is kept.

export type PlanItemType = 'task' | 'risk' | 'feature';

/** Planning metadata of an item. Every field is optional; writes send the whole record. */
export interface PlanItemMeta {
  status?: string;
  /** Features: the status held before the item was marked done. */
  prevStatus?: string;
  priority?: string;
  assignee?: string;
  /** First work day, "YYYY-MM-DD". */
  start?: string;
  /** Due date, "YYYY-MM-DD". */
  due?: string;
  /** Length in work days. */
  duration?: number;
  /** Ids of the items this one waits on (finish to start). */
  deps?: string[];
  /** Id of the parent item. */
  parent?: string;
  /** Position in manual order, 0 first. */
  order?: number;
  tags?: string[];
  description?: string;
  milestone?: boolean;
  /** Percent done, 0 to 100. */
  progress?: number;
}

export interface PlanRisk {
  severity?: string;
  likelihood?: string;
  status?: string;
  acked?: boolean;
  description?: string;
  mitigation?: string;
  contingency?: string;
  trigger?: string;
}

export interface PlanItem {
  id: string;
  type: PlanItemType;
  title: string;
  checked: boolean;
  /** Line of the checklist entry in `source`; 0 when unknown. */
  line: number;
  /** Vault path of the file that holds the checklist entry. */
  source: string;
  section: string;
  scope: string;
  project?: string;
  risk?: PlanRisk;
  meta: PlanItemMeta;
  [field: string]: unknown;
}

/**
 * What the calendar and the scheduler read of an item. A `PlanItem` is one;
 * tests and callers may pass smaller records. Values arrive from the service
 * as JSON, so every reader checks types at run time as well.
 */
export interface SchedulableItem {
  readonly id?: string;
  readonly meta?: Readonly<Pick<PlanItemMeta, 'start' | 'due' | 'duration' | 'deps' | 'parent'>>;
}
