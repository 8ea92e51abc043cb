// The Projects surface's three figures for a focus, and the rule that only the
// answers for the focus still current are shown.
import { fetchNextSteps, fetchRisks, fetchSessions, reached, type Reached } from '../foundation/loaders';
import { projectKey } from '../foundation/work-scope';
import type { Project } from '../foundation/loaders';

/** The figures of a focus; null for one that could not be loaded because the service was out of reach. */
export interface ProjectCounts {
  steps: number | null;
  risks: number | null;
  sessions: number | null;
}

type Rec = Record<string, unknown>;
const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The answer's `count` when present and not 0, else the sum of its groups' `items` (or `steps`). */
export function nextStepsCount(answer: unknown): number {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Rec;
  if (present(a.count)) {
    const n = Number(a.count);
    if (Number.isFinite(n) && n !== 0) return n;
  }
  if (!Array.isArray(a.groups)) return 0;
  let sum = 0;
  for (const g of a.groups) {
    const gr = (g && typeof g === 'object' ? g : {}) as Rec;
    const list = present(gr.items) ? gr.items : gr.steps;
    if (Array.isArray(list)) sum += list.length;
  }
  return sum;
}

/** The three loads; each may fail. */
export interface CountLoaders {
  nextSteps: () => Promise<unknown>;
  risks: () => Promise<unknown[]>;
  sessions: (scope: string, project?: string) => Promise<unknown[]>;
}

const serviceLoaders: CountLoaders = {
  nextSteps: fetchNextSteps,
  risks: fetchRisks,
  sessions: fetchSessions,
};

/**
 * The three figures for a focus ("" for all work). A load that failed because
 * the service was out of reach leaves its figure unknown (null); any other
 * failure gives zeros.
 */
export function loadProjectCounts(focus: string, loaders: CountLoaders = serviceLoaders): Promise<ProjectCounts> {
  const FAILED = Symbol('failed');
  const loads = [
    () => loaders.nextSteps(),
    () => loaders.risks(),
    () => loaders.sessions('user', focus || undefined),
  ];
  return new Promise((resolve) => {
    const settled: Reached<unknown>[] = [];
    let pending = loads.length;
    loads.forEach((load, i) => {
      void reached<unknown>(Promise.resolve().then(load), FAILED).then((r) => {
        // Any other failure settles the set at once, as zeros.
        if (r.value === FAILED && !r.unreachable) resolve({ steps: 0, risks: 0, sessions: 0 });
        settled[i] = r;
        if (--pending > 0) return;
        const [ns, risks, sessions] = settled;
        const length = (x: Reached<unknown>) => (x.unreachable ? null : Array.isArray(x.value) ? x.value.length : 0);
        resolve({ steps: ns.unreachable ? null : nextStepsCount(ns.value), risks: length(risks), sessions: length(sessions) });
      });
    });
  });
}

/** True when a figure of the set could not be loaded. */
export const anyUnknown = (c: ProjectCounts) => c.steps === null || c.risks === null || c.sessions === null;

/**
 * Numbers the loads: `load` hands its figures to `show` only while no later
 * load has started, so the last focus chosen wins whatever order answers come in.
 */
export function newestCounts(loaders?: CountLoaders) {
  let latest = 0;
  return {
    load(focus: string, show: (c: ProjectCounts) => void): Promise<void> {
      const mine = ++latest;
      return loadProjectCounts(focus, loaders).then((c) => {
        if (mine === latest) show(c);
      });
    },
    /** Drops whatever is still on its way (the surface went away). */
    cancel() {
      latest++;
    },
  };
}

/** The title for a focus: the focused project's name, else the focus itself, else "All work". */
export function projectTitle(focus: string, projects: readonly Project[]): string {
  if (!focus) return 'All work';
  const p = projects.find((x) => projectKey(x) === focus);
  return p && present(p.name) ? String(p.name) : focus;
}
