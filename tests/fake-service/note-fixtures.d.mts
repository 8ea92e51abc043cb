import type { FakeService } from './server.mjs';

export interface SampleNote {
  path: string;
  /** The file name without ".md". */
  name: string;
  text: string;
}

export function sampleNoteText(i: number, count: number): string;

/** Adds `count` notes under `folder` (default "notes") and answers them in breadth-first listing order. */
export function putNotes(
  service: FakeService,
  count: number,
  options?: { org?: string; folder?: string; filesPerFolder?: number; foldersPerFolder?: number },
): SampleNote[];
