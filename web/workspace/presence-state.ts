// What the presence panel draws: its state, the input text, the short reply,
// the voice-replies switch and the model registry. The actions that change
// them (asking, dictation, spoken replies) live in presence.ts, whose code
// loads with the panel's first use or once the workspace is idle.
import { signal } from '@preact/signals';
import type { LlmEntry } from '../foundation/loaders';
import type { PresenceState } from './orb';

export type { PresenceState } from './orb';

export const QUICK_PROMPTS = ["What changed recently?", "What's due today?", 'Summarize open risks'] as const;

export const presenceState = signal<PresenceState>('idle');
export const presenceInput = signal('');
export const presenceReply = signal('');
export const voiceReplies = signal(false);
/** The model registry as the shell loaded it at mount. */
export const modelList = signal<readonly LlmEntry[]>([]);

let stopRunning: (() => void) | null = null;

/** Called by the actions once loaded: what stops a running question, dictation or spoken reply. */
export function onPresenceReset(stop: () => void): void {
  stopRunning = stop;
}

/** Back to the panel's start, nothing listening or speaking (the shell's mount and unmount). */
export function resetPresence(): void {
  stopRunning?.();
  presenceState.value = 'idle';
  presenceInput.value = '';
  presenceReply.value = '';
  voiceReplies.value = false;
}
