// Projects: choose the focus of the whole workspace and see its figures,
// with ways into the main surfaces.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { navigate } from '../foundation/routing';
import { couldNotLoad, MISSING_FIGURE, onServiceBack } from '../foundation/service-reach';
import { projectKey, projectList, projectScope, projectsUnreachable, refreshProjects } from '../foundation/work-scope';
import { useSurfaceRoom } from './surface-room';
import { anyUnknown, newestCounts, projectTitle, type ProjectCounts } from './project-counts';

export const JUMP_IN: ReadonlyArray<readonly [label: string, route: string]> = [
  ['Plan', '/plan'],
  ['Memory', '/sessions'],
  ['Ask', '/ask'],
  ['Notes', '/notes'],
  ['Files', '/files'],
  ['Reports', '/reports'],
];

function Chip(props: { label: string; selected: boolean; project: boolean; onChoose: () => void }) {
  return (
    <button
      type="button"
      class={`pj-chip${props.selected ? ' is-sel' : ''}${props.project ? ' is-proj' : ''}`}
      aria-pressed={props.selected}
      onClick={props.onChoose}
    >
      <span class="pj-dot" />
      {props.label}
    </button>
  );
}

export function ProjectsSurface() {
  const room = useSurfaceRoom([]);
  const focus = projectScope.value;
  const projects = projectList.value;
  const loader = useMemo(() => newestCounts(), []);
  // Figures are kept with the focus they belong to, so a new focus shows "…"
  // from its first frame until its own answers are in.
  const [shown, setShown] = useState<{ focus: string; counts: ProjectCounts } | null>(null);
  const counts = shown && shown.focus === focus ? shown.counts : null;
  const shownRef = useRef(shown);
  shownRef.current = shown;

  useEffect(() => {
    void refreshProjects();
    return () => loader.cancel();
  }, []);

  useEffect(() => {
    const load = () => loader.load(focus, (c) => setShown({ focus, counts: c }));
    void load();
    // Figures that could not be loaded come in once the service answers again.
    return onServiceBack(() => {
      const now = shownRef.current;
      if (now && now.focus === focus && anyUnknown(now.counts)) return load();
    });
  }, [focus]);

  const figure = (n: number | null | undefined) =>
    counts === null || n === undefined ? '…' : n === null ? MISSING_FIGURE : String(n);

  return (
    <div class="pj-root" data-surface="Projects" {...room.main}>
      <div class="pj-chips">
        <Chip label="All work" selected={focus === ''} project={false} onChoose={() => (projectScope.value = '')} />
        {projects.map((p, i) => {
          const key = projectKey(p);
          return (
            <Chip
              key={key || i}
              label={String(p.name || key)}
              selected={key !== '' && focus === key}
              project
              onChoose={() => (projectScope.value = key)}
            />
          );
        })}
      </div>
      <h1 class="pj-title">{projectTitle(focus, projects)}</h1>
      <p class="pj-line">Everything is scoped to this project · Zuvova-DO-Devedir loaded</p>
      <div class="pj-tiles">
        <div class="pj-tile"><b>{figure(counts?.steps)}</b><span>Next Steps</span></div>
        <div class="pj-tile"><b>{figure(counts?.risks)}</b><span>Open risks</span></div>
        <div class="pj-tile"><b>{figure(counts?.sessions)}</b><span>Sessions</span></div>
      </div>
      <section class="pj-jump">
        <div class="pj-jumptitle">Jump in</div>
        <div class="pj-jumprow">
          {JUMP_IN.map(([label, route]) => (
            <button key={route} type="button" class="pj-jumpbtn" onClick={() => navigate(route)}>
              {label}
            </button>
          ))}
        </div>
      </section>
      {projects.length === 0 &&
        (projectsUnreachable.value ? (
          <p class="pj-none is-unreachable" role="status">{couldNotLoad('the projects')}</p>
        ) : (
          <p class="pj-none">No projects yet — create one from the console Projects screen.</p>
        ))}
    </div>
  );
}
