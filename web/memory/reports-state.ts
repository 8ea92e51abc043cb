// The Reports surface's state: the dashboard's five loads (each falling back
// on its own, the newest showing's answers only) and the AI report, streamed,
// shown at most once a frame, saved into the vault or printed.

import { computed, signal } from '@preact/signals';
import { apiGet, apiPut, apiStream } from '../foundation/api';
import { endpoints } from '../foundation/endpoints';
import { fetchRisks, loadNextSteps, loadProjects, type Project, type SessionRecord } from '../foundation/loaders';
import { registerModuleReset } from '../foundation/module-reset';
import { newestOnly } from '../foundation/newest-only';
import { perFrame } from '../foundation/per-frame';
import { listVaultFolder, vaultFileUrl } from '../foundation/vault-index';
import {
  bucketsOf,
  deltaOf,
  noteCount,
  reportDate,
  reportPath,
  reportPrompt,
  scopePhrase,
  severityCounts,
  taskCounts,
  windowOf,
  type SeverityCounts,
  type TaskCounts,
  type Template,
  type WindowId,
} from './reports-model';

export const windowId = signal<WindowId>('week');
export const sessions = signal<SessionRecord[]>([]);
export const notes = signal<number | null>(null);
export const tasks = signal<TaskCounts | null>(null);
export const risks = signal<SeverityCounts | null>(null);
export const projects = signal<Project[]>([]);

export const buckets = computed(() => bucketsOf(sessions.value, windowOf(windowId.value), new Date()));

/** The chosen project's id; empty for the whole vault. */
export const scope = signal('');
export const template = signal<Template>('daily');
export const customText = signal('');
/** The report's markdown as shown; it trails the stream by at most a frame. */
export const reportText = signal('');
/** Whether there is a report to show: the card around it changes only with this, not with each piece. */
export const reportPresent = computed(() => reportText.value.trim() !== '');
export const generating = signal(false);
export const reportError = signal('');
export const savedPath = signal('');

const showing = newestOnly();

function sessionsOf(answer: unknown): SessionRecord[] {
  const list = answer && typeof answer === 'object' ? (answer as { sessions?: unknown }).sessions : undefined;
  return Array.isArray(list) ? (list as SessionRecord[]) : [];
}

/** Sends the dashboard's five requests at once; each figure takes its own answer or fallback. */
export function loadDashboard(): () => void {
  const ticket = showing.begin();
  const apply = <T>(load: Promise<T>, set: (v: T) => void) => {
    void load.then((v) => {
      if (ticket.current()) set(v);
    });
  };
  apply(
    apiGet<unknown>(endpoints.sessions).then(sessionsOf, () => []),
    (v) => (sessions.value = v),
  );
  apply(
    listVaultFolder('notes').then(noteCount, () => 0),
    (v) => (notes.value = v),
  );
  apply(loadNextSteps().then(taskCounts), (v) => (tasks.value = v));
  apply(loadProjects(), (v) => (projects.value = v));
  apply(
    fetchRisks().then(severityCounts, () => null),
    (v) => (risks.value = v),
  );
  return () => showing.invalidate();
}

const scopeProject = (): Project | null => {
  const id = scope.value;
  if (!id) return null;
  return projects.value.find((p) => (p.id ?? p.name) === id) ?? { id };
};

/** The prompt of the chosen template and scope, dated today (UTC). */
export function currentPrompt(now = new Date()): string {
  return reportPrompt(template.value, scopePhrase(scopeProject()), reportDate(now), customText.value);
}

// The markdown as it streams in; the frame task shows it. A report grows to
// pages, and each drawing lays out and paints all of it, so it is drawn every
// second frame (some 30 times a second), which reads as smoothly.
let streamed = '';
const render = perFrame(
  () => {
    reportText.value = streamed;
  },
  undefined,
  2,
);

function setReport(text: string): void {
  streamed = text;
  render.schedule();
}

const errorText = (err: unknown): string => (err instanceof Error ? err.message : String(err));

export async function generateReport(): Promise<void> {
  if (generating.value) return;
  reportError.value = '';
  savedPath.value = '';
  setReport('');
  render.flush();
  generating.value = true;
  const prompt = currentPrompt();
  try {
    for await (const event of apiStream(endpoints.chat, { prompt })) {
      const delta = deltaOf(event);
      if (delta) setReport(streamed + delta);
    }
  } catch (err) {
    reportError.value = errorText(err);
  } finally {
    render.flush();
    generating.value = false;
  }
}

export async function saveReport(now = new Date()): Promise<void> {
  const text = reportText.value;
  if (!text.trim()) return;
  const path = reportPath(template.value, reportDate(now), customText.value);
  reportError.value = '';
  try {
    await apiPut(vaultFileUrl(path), text);
    savedPath.value = path;
  } catch (err) {
    reportError.value = errorText(err);
  }
}

registerModuleReset(() => {
  render.cancel();
  streamed = '';
  showing.invalidate();
});
