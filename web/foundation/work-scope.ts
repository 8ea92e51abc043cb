// The work scope: the page-wide focus surfaces filter by. One project (or all
// work) and, optionally, the signed-in user alone. Nothing is stored: every
// page load starts with all work and everyone.

import { signal } from '@preact/signals';
import { currentUser } from './orgs';
import { fetchProjects, reached, type Project } from './loaders';

/** The organisation's projects, each with an `id` and a `name`. */
export const projectList = signal<Project[]>([]);
/** Key of the focused project; empty for all work. */
export const projectScope = signal<string>('');
/** The signed-in user's id while "Just me" is on; empty for everyone. */
export const personScope = signal<string>('');
/** True while the last project reload failed because the service was out of reach. */
export const projectsUnreachable = signal(false);

const present = (v: unknown) => v !== undefined && v !== null;
const nonEmpty = (v: unknown) => present(v) && v !== '';

function firstOf(record: Project, fields: string[], test: (v: unknown) => boolean): unknown {
  for (const f of fields) if (test(record[f])) return record[f];
  return undefined;
}

/**
 * A project with `id`, `name` and `count` filled from their alternatives; a
 * field the record has keeps the record's value, even an empty one.
 */
export function normaliseProject(record: Project): Project {
  const filled: Project = {
    id: firstOf(record, ['id', 'name', 'slug'], nonEmpty) as string | undefined,
    name: firstOf(record, ['name', 'title', 'id', 'slug'], nonEmpty) as string | undefined,
  };
  const count = firstOf(record, ['count', 'next_steps', 'files'], present);
  if (count !== undefined) filled.count = count as number;
  return { ...filled, ...record };
}

/** A project's key: its id, or its name when it has none. */
export function projectKey(p: Project): string {
  const v = nonEmpty(p.id) ? p.id : p.name;
  return v === undefined || v === null ? '' : String(v);
}

export async function refreshProjects(): Promise<void> {
  const { value, unreachable } = await reached(fetchProjects(), []);
  try {
    projectList.value = value.filter((p) => p && typeof p === 'object').map(normaliseProject);
  } catch {
    projectList.value = [];
  }
  projectsUnreachable.value = unreachable;
}

/** "Just me" on (the signed-in user's id, or off while it is unknown) or off. */
export function setPersonScope(on: boolean): void {
  personScope.value = on ? currentUser.value.id || '' : '';
}

export function isPersonScoped(): boolean {
  return personScope.value !== '';
}

/** What the scope shows: "All work", the focused project's name (or id), or the focus itself. */
export function scopeLabel(): string {
  const scope = projectScope.value;
  if (!scope) return 'All work';
  const project = projectList.value.find((p) => projectKey(p) === scope);
  if (!project) return scope;
  if (nonEmpty(project.name)) return String(project.name);
  if (nonEmpty(project.id)) return String(project.id);
  return scope;
}
