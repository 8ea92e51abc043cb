// The voice panel, in place of the composer while voice mode is on: the orb
// with the microphone button in its centre, the state, the words heard so
// far, and the mute, rate and exit buttons. Each opening of the panel draws
// on a canvas and an orb of its own.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { voiceMuted, voiceRate } from '../foundation/assistant-prefs';
import { bindOrb, exitVoice, partialTranscript, pressMicrophone, stepRate, toggleMute, voiceState, type VoiceState } from './voice-mode';
import { VoiceOrb } from './voice-orb';

const STATE_TEXT: Record<VoiceState, string> = {
  idle: 'Tap to speak',
  listening: 'Listening…',
  thinking: 'Thinking…',
  speaking: 'Speaking…',
};

export interface VoicePanelProps {
  state: VoiceState;
  partial: string;
  muted: boolean;
  rate: number;
  onMicrophone: () => void;
  onToggleMute: () => void;
  onNextRate: () => void;
  onExit: () => void;
}

/** Binds a new orb to the panel's canvas while it is shown; voice mode goes on without one when the canvas cannot draw. */
function useOrb(canvas: { current: HTMLCanvasElement | null }): void {
  useLayoutEffect(() => {
    const el = canvas.current;
    if (!el) return;
    let orb: VoiceOrb | null = null;
    try {
      orb = new VoiceOrb(el);
    } catch {
      orb = null;
    }
    const unbind = bindOrb(orb);
    orb?.start();
    return () => {
      orb?.stop();
      unbind();
    };
  }, []);
}

export function VoicePanel({ state, partial, muted, rate, onMicrophone, onToggleMute, onNextRate, onExit }: VoicePanelProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useOrb(canvas);
  const label = STATE_TEXT[state];
  return (
    <div class="ask-voice">
      <div class="ask-voice-stage">
        <canvas ref={canvas} class="ask-voice-orb" width={200} height={200} aria-hidden="true" />
        <button
          type="button"
          class={`ask-voice-mic${state === 'listening' ? ' is-on' : ''}`}
          title="Microphone"
          aria-label={label}
          onClick={onMicrophone}
        >
          <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round">
            <rect x="9" y="3" width="6" height="11" rx="3" />
            <path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21" />
          </svg>
        </button>
      </div>
      <div class="ask-voice-state">{label}</div>
      {partial && <div class="ask-voice-partial">{partial}</div>}
      <div class="ask-voice-actions">
        <button type="button" class="ask-voice-btn" onClick={onToggleMute}>
          {muted ? 'Unmute voice' : 'Mute voice'}
        </button>
        <button type="button" class="ask-voice-btn" onClick={onNextRate}>
          {`${rate}×`}
        </button>
        <button type="button" class="ask-voice-btn" onClick={onExit}>
          Exit voice
        </button>
      </div>
    </div>
  );
}

/** The panel wired to voice mode. */
export function AskVoicePanel() {
  return (
    <VoicePanel
      state={voiceState.value}
      partial={partialTranscript.value}
      muted={voiceMuted.value}
      rate={voiceRate.value}
      onMicrophone={() => void pressMicrophone()}
      onToggleMute={toggleMute}
      onNextRate={stepRate}
      onExit={exitVoice}
    />
  );
}
