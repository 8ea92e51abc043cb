// The situation drawer's state: whether it is open and the day summary, loaded
// the first time it opens and kept while the shell stays mounted.
import { signal } from '@preact/signals';
import { loadMeetings, loadNextSteps, loadRisks } from '../foundation/loaders';
import type { VaultToday } from './day-summary';

export const situationOpen = signal(false);
export const todaySummary = signal<VaultToday | null>(null);

let loaded = false;
let generation = 0;

/** The shell's mount: closed, no summary yet. */
export function resetSituation(): void {
  generation++;
  loaded = false;
  situationOpen.value = false;
  todaySummary.value = null;
}

async function loadToday(): Promise<void> {
  const mine = generation;
  let next: VaultToday;
  try {
    // The summary's code comes with the drawer's (it draws the sentence).
    const [ns, risks, meetings, summary] = await Promise.all([loadNextSteps(), loadRisks(), loadMeetings(), import('./day-summary')]);
    next = summary.vaultToday(ns, risks, meetings);
  } catch {
    next = { open: 0, due: 0, risks: 0, crit: 0, meetings: 0 };
  }
  if (mine === generation) todaySummary.value = next;
}

export function openSituation(): void {
  situationOpen.value = true;
  if (!loaded) {
    loaded = true;
    void loadToday();
  }
}

export function closeSituation(): void {
  situationOpen.value = false;
}
