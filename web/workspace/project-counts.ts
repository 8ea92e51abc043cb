// The Projects surface's three figures for a focus, and the rule that only the
// answers for the focus still current are shown.
import { loadNextSteps, loadRisks, loadSessions } from '../foundation/loaders';
import { projectKey } from '../foundation/work-scope';
import type { Project } from '../foundation/loaders';

export interface ProjectCounts {
  steps: number;
  risks: number;
  sessions: number;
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

export interface CountLoaders {
  nextSteps: () => Promise<unknown>;
  risks: () => Promise<unknown[]>;
  sessions: (scope: string, project?: string) => Promise<unknown[]>;
}

const serviceLoaders: CountLoaders = {
  nextSteps: loadNextSteps,
  risks: loadRisks,
  sessions: loadSessions,
};

/** The three figures for a focus ("" for all work); a failure gives zeros. */
export async function loadProjectCounts(focus: string, loaders: CountLoaders = serviceLoaders): Promise<ProjectCounts> {
  try {
    const [ns, risks, sessions] = await Promise.all([
      loaders.nextSteps(),
      loaders.risks(),
      loaders.sessions('user', focus || undefined),
    ]);
    return { steps: nextStepsCount(ns), risks: risks.length, sessions: sessions.length };
  } catch {
    return { steps: 0, risks: 0, sessions: 0 };
  }
}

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
