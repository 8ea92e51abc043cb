// The assistant preferences every chat surface shares and a reload keeps: the
// selected model, whether spoken replies are muted, and the speech rate.
// Stored values are read once at load; one outside its range gives the default.

import { signal } from '@preact/signals';
import { lsGet, lsSet } from './local-storage';

export const LLM_KEY = 'lyrvan.ask.llm';
export const MUTED_KEY = 'lyrvan.ask.muted';
export const RATE_KEY = 'lyrvan.ask.rate';

/** The stored rate when it is a finite number above 0, else 1. */
export function parseStoredRate(text: string | null): number {
  if (text === null || text.trim() === '') return 1;
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : 1;
}

/** Id of the model the chat features answer with; empty for the service's default. */
export const selectedLlmId = signal<string>(lsGet(LLM_KEY) ?? '');
/** Spoken replies are muted only when "1" is stored. */
export const voiceMuted = signal<boolean>(lsGet(MUTED_KEY) === '1');
export const voiceRate = signal<number>(parseStoredRate(lsGet(RATE_KEY)));

export function selectLlm(id: string): void {
  selectedLlmId.value = id;
  lsSet(LLM_KEY, id);
}

export function setVoiceMuted(muted: boolean): void {
  voiceMuted.value = muted;
  lsSet(MUTED_KEY, muted ? '1' : '0');
}

/** Keeps the rate as given; speaking holds it within 0.5 to 2. */
export function setVoiceRate(rate: number): void {
  voiceRate.value = rate;
  lsSet(RATE_KEY, String(rate));
}
