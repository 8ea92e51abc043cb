// What the live capture view shows and sends, as plain functions: the clock,
// the minutes the stop reports, the status line, and the texts of its cards.

import type { CaptureState } from './capture-engine';

/** The state the view shows: the engine's, or "starting" before its first report. */
export type ShownState = CaptureState | 'starting';

export const CREATE_FAILED_TEXT = "Couldn't start the meeting — check your connection and try again.";
export const MIC_BLOCKED_TEXT = 'Microphone access was blocked. Enable it for Lyrvan in your OS Settings → Privacy → Microphone, then try again.';
export const START_FAILED_TEXT = "Couldn't start capture.";
export const ENHANCE_FAILED_TEXT = "The AI note couldn't be generated just now. Your transcript and notes are saved.";
export const UNSAVED_TEXT = "Some of the transcript or notes aren't saved yet — check your connection, then press Stop & enhance again.";
export const CATCH_UP_PROMPT = "Give me a concise catch-up summary of what's been discussed so far, with any decisions and open questions.";
export const CATCH_UP_EMPTY_TEXT = 'Not much has been said yet — keep going.';
export const CATCH_UP_FAILED_TEXT = "Couldn't generate a catch-up just now — try again in a moment.";

export const NOTES_AUTOSAVE_MS = 1_200;
export const TICK_MS = 200;

/** "m:ss" of an elapsed time; minutes without limit, never below 0:00. */
export function clockText(ms: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(ms) ? ms / 1000 : 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** Whole minutes of an elapsed time, a half minute counting up, never below 0. */
export function durationMinutes(ms: number): number {
  if (!Number.isFinite(ms) || ms <= 0) return 0;
  return Math.floor(ms / 60_000 + 0.5);
}

export function statusLabel(paused: boolean, state: ShownState): string {
  if (paused) return 'Paused';
  switch (state) {
    case 'starting':
      return 'Starting…';
    case 'no-audio':
      return 'No audio detected';
    case 'reconnecting':
      return 'Reconnecting…';
    case 'error':
      return 'Capture interrupted';
    case 'paused':
      return 'Paused';
    case 'idle':
      return 'Ready';
    default:
      return 'Listening…';
  }
}

export function statusDotClass(paused: boolean, state: ShownState): string {
  if (paused) return 'mc-status-dot--idle';
  return state === 'listening' ? 'mc-status-dot--live' : 'mc-status-dot--warn';
}

/** The level bar's width in whole per cent: the level while live and not paused, else 0. */
export function levelPercent(level: number, live: boolean, paused: boolean): number {
  if (!live || paused || !Number.isFinite(level)) return 0;
  return Math.round(Math.min(1, Math.max(0, level)) * 100);
}

/** The body's `source` of a capture mode. */
export const sourceOf = (mode: string) => (mode === 'dual' ? 'desktop-dual' : 'desktop-inperson');
