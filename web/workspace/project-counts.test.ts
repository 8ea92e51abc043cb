import { describe, expect, it } from 'vitest';
import { ApiError } from '../foundation/api';
import { loadProjectCounts, newestCounts, nextStepsCount, projectTitle, type CountLoaders, type ProjectCounts } from './project-counts';

describe('project figures', () => {
  it.each([
    [{ count: 7, groups: [{ items: [1] }] }, 7],
    [{ count: 0, groups: [{ items: [1, 2] }, { steps: [1] }, {}] }, 3],
    [{ groups: [{ items: [1], steps: [1, 2, 3] }, { tasks: [1, 2] }], sections: [{ items: [1] }], items: [1, 2] }, 1],
    [{ count: null, groups: [{ items: null, steps: [1, 2] }] }, 2],
    [{ sections: [{ items: [1, 2] }] }, 0],
    [null, 0],
  ])('%j counts %d next steps', (answer, n) => {
    expect(nextStepsCount(answer)).toBe(n);
  });

  function deferredLoaders() {
    const calls: Array<{ project?: string; settle: (sessions: unknown[]) => void }> = [];
    const loaders: CountLoaders = {
      nextSteps: async () => ({ count: 4 }),
      risks: async () => [{}, {}],
      sessions: (scope, project) => {
        expect(scope).toBe('user');
        return new Promise((settle) => calls.push({ project, settle }));
      },
    };
    return { calls, loaders };
  }

  it('shows only the figures of the focus chosen last, whatever order answers come in', async () => {
    const { calls, loaders } = deferredLoaders();
    const shown: Array<[string, ProjectCounts]> = [];
    const counts = newestCounts(loaders);
    const p1 = counts.load('prj_atlas', (c) => shown.push(['prj_atlas', c]));
    const p2 = counts.load('prj_field', (c) => shown.push(['prj_field', c]));
    await new Promise((r) => setTimeout(r, 0));
    expect(calls.map((c) => c.project)).toEqual(['prj_atlas', 'prj_field']);
    calls[1].settle([{}]);
    await p2;
    calls[0].settle([{}, {}, {}]);
    await p1;
    expect(shown).toEqual([['prj_field', { steps: 4, risks: 2, sessions: 1 }]]);
  });

  it('asks for all work without a project, and shows zeros when a load fails', async () => {
    const { calls, loaders } = deferredLoaders();
    const all = loadProjectCounts('', loaders);
    await new Promise((r) => setTimeout(r, 0));
    expect(calls[0].project).toBeUndefined();
    calls[0].settle([]);
    expect(await all).toEqual({ steps: 4, risks: 2, sessions: 0 });
    const failing: CountLoaders = { ...loaders, risks: () => Promise.reject(new Error('down')) };
    expect(await loadProjectCounts('prj_atlas', failing)).toEqual({ steps: 0, risks: 0, sessions: 0 });
  });

  it('leaves a figure unknown when the service was out of reach for it, and zeros for any other failure', async () => {
    const { loaders } = deferredLoaders();
    const down = () => Promise.reject(new ApiError(503, ''));
    const sessionsFine: CountLoaders = { ...loaders, sessions: async () => [{}] };
    expect(await loadProjectCounts('', { ...sessionsFine, risks: down })).toEqual({ steps: 4, risks: null, sessions: 1 });
    expect(await loadProjectCounts('', { nextSteps: down, risks: down, sessions: down })).toEqual({ steps: null, risks: null, sessions: null });
    expect(await loadProjectCounts('', { ...sessionsFine, risks: down, nextSteps: () => Promise.reject(new ApiError(404, '')) })).toEqual({
      steps: 0, risks: 0, sessions: 0,
    });
  });

  it('titles the focus by the project name, else by the focus itself', () => {
    const projects = [{ id: 'prj_atlas', name: 'Atlas launch' }, { id: 'prj_x', name: '' }, { name: 'Garden' }];
    expect(['', 'prj_atlas', 'prj_x', 'Garden', 'prj_gone'].map((f) => projectTitle(f, projects))).toEqual([
      'All work', 'Atlas launch', 'prj_x', 'Garden', 'prj_gone',
    ]);
  });
});
