// The presence panel: the assistant beside every surface. Orb and status,
// the input row, the short reply, the model picker, spoken replies, the
// "In context" trail and the signed-in user.
import { computed } from '@preact/signals';
import { selectedLlmId } from '../foundation/assistant-prefs';
import { clearContext, contextTrail, openContextEntry, type ContextEntry } from '../foundation/context-trail';
import { currentUser } from '../foundation/orgs';
import { navigate } from '../foundation/routing';
import { serviceReachable, UNREACHABLE_TEXT } from '../foundation/service-reach';
import { hasSpeechSynthesis } from '../foundation/speech';
import { extrasNow } from './frame-extras';
import { lazyModule } from './lazy-surface';
import { openPopover, togglePopover } from './popovers';
import { PresenceOrb } from './presence-orb';
import { QUICK_PROMPTS, modelList, presenceInput, presenceReply, presenceState, voiceReplies, type PresenceState } from './presence-state';
import { ShellIcon } from './shell-icons';

// The panel's actions load with its first use, or ahead once the workspace is idle.
const actions = lazyModule('presence actions', () => import('./presence'));
export const preloadPresenceActions = actions.preload;

/** Runs one of the actions once their code is here. */
function act(run: (a: typeof import('./presence')) => unknown): void {
  const loaded = actions.loaded.peek();
  if (loaded) void run(loaded);
  else void actions.preload().then(() => {
    const late = actions.loaded.peek();
    if (late) void run(late);
  });
}
const sendPresencePrompt = (text?: string) => act((a) => a.sendPresencePrompt(text));
const toggleVoiceInput = () => act((a) => a.toggleVoiceInput());
const setVoiceReplies = (on: boolean) => act((a) => a.setVoiceReplies(on));

const STATUS: Record<PresenceState, { color: string; text: string }> = {
  idle: { color: 'var(--succ)', text: 'Ready · grounded in your vault' },
  listening: { color: 'var(--danger)', text: 'Listening…' },
  thinking: { color: 'var(--acc)', text: 'Searching the vault…' },
  speaking: { color: 'var(--acc)', text: 'Answering' },
};
/** The idle status while the service does not answer: not "Ready". */
const UNREACHABLE_STATUS = { color: 'var(--warn)', text: UNREACHABLE_TEXT };

/** Caption, caption colour and icon of a trail entry, by how it came in. */
export function trailOrigin(entry: Pick<ContextEntry, 'via' | 'kind'>): { caption: string; color: string; icon: string } {
  if (entry.via === 'Lyrvan') return { caption: 'cited by Lyrvan', color: 'var(--acc)', icon: 'spark' };
  if (entry.via === 'search') return { caption: 'from search', color: 'var(--info)', icon: 'search' };
  return { caption: 'you opened', color: 'var(--faint)', icon: kindIcon(entry.kind) };
}

export function kindIcon(kind: string): string {
  switch (String(kind ?? '').toLowerCase()) {
    case 'file':
      return 'files';
    case 'risk':
    case 'decision':
      return 'plan';
    case 'session':
      return 'memory';
    case 'meeting':
      return 'meetings';
    default:
      return 'notes';
  }
}

// Whether the reply is empty, so the area re-renders only when that flips;
// the text itself is bound to its node and updates with each streamed piece
// without re-rendering anything.
const replyEmpty = computed(() => presenceReply.value === '');

function ReplyArea() {
  const state = presenceState.value;
  const empty = replyEmpty.value;
  if (state === 'idle' && empty) {
    return (
      <div class="plx-pr-quick">
        {QUICK_PROMPTS.map((q) => (
          <button key={q} type="button" class="plx-pr-qp" onClick={() => void sendPresencePrompt(q)}>
            {q}
          </button>
        ))}
      </div>
    );
  }
  if (state === 'thinking' && empty) {
    return (
      <div class="plx-pr-scan" role="progressbar" aria-label="Searching the vault">
        <div class="plx-pr-scanbar" />
      </div>
    );
  }
  return (
    <p class="plx-pr-replytext">
      {presenceReply}
      {state === 'idle' && (
        <>
          {' · '}
          <button type="button" class="plx-linkbtn" onClick={() => navigate('/ask')}>
            Open in Ask →
          </button>
        </>
      )}
    </p>
  );
}

function ModelPicker() {
  const models = modelList.value;
  const selected = selectedLlmId.value;
  const shown = models.find((m) => m.id === selected) ?? models[0];
  const open = openPopover.value === 'model' && models.length > 0;
  const name = shown ? String(shown.name || shown.id || '') || 'Default model' : 'Default model';
  const menu = open ? extrasNow() : null;
  return (
    <div class="plx-pr-model" data-plx-pop="">
      <button
        type="button"
        class={`plx-pr-modelbtn${open ? ' is-open' : ''}`}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => {
          if (models.length > 0) togglePopover('model');
        }}
      >
        <ShellIcon name="cpu" size={15} />
        <span class="plx-pr-modelname">{name}</span>
        <span class="plx-pr-modelcap">
          LLM registry{shown && typeof shown.context === 'string' && shown.context ? ` · ${shown.context}` : ''}
        </span>
      </button>
      {menu && <menu.ModelMenu models={models} shown={shown} />}
    </div>
  );
}

function ContextCards() {
  const trail = contextTrail.value;
  return (
    <section class="plx-pr-ctx plx-noscroll">
      <div class="plx-pr-ctxhead">
        <ShellIcon name="orbit" size={14} />
        <span class="plx-sechead">In context</span>
        {trail.length > 0 && (
          <button type="button" class="plx-linkbtn plx-pr-clear" onClick={clearContext}>
            Clear
          </button>
        )}
      </div>
      {trail.length === 0 ? (
        <div class="plx-pr-ctxempty">
          <div class="plx-pr-ctxtile">
            <ShellIcon name="orbit" size={20} />
          </div>
          <p>Links you open and sources Lyrvan cites collect here — tap one to reopen it in the center.</p>
        </div>
      ) : (
        trail.map((entry) => {
          const origin = trailOrigin(entry);
          const mine = entry.via !== 'Lyrvan' && entry.via !== 'search';
          return (
            <button
              key={entry.id}
              type="button"
              class={`plx-pr-card${mine ? ' is-you' : ''}`}
              onClick={() => openContextEntry(entry)}
            >
              <span class="plx-pr-cardtile">
                <ShellIcon name={origin.icon} size={16} />
              </span>
              <span class="plx-pr-cardtext">
                <span class="plx-pr-cardlabel">{entry.label}</span>
                <span class="plx-pr-cardcap">
                  {entry.kind} · <span style={{ color: origin.color }}>{origin.caption}</span>
                </span>
              </span>
              <ShellIcon name="arrow" size={14} />
            </button>
          );
        })
      )}
    </section>
  );
}

export function PresencePanel() {
  const state = presenceState.value;
  const reachable = serviceReachable.value;
  const status = state === 'idle' && !reachable ? UNREACHABLE_STATUS : STATUS[state];
  const user = currentUser.value;
  const canSpeak = hasSpeechSynthesis();
  return (
    <aside class="plx-presence" aria-label="Presence">
      <div class="plx-pr-head">
        <div class="plx-sechead plx-pr-caption">Lyrvan Pallix · Presence</div>
        <div class="plx-pr-orb" title="Tap to speak" role="button" tabIndex={0} onClick={() => void toggleVoiceInput()}
          onKeyDown={(e) => {
            if (e.key === 'Enter' || e.key === ' ') {
              e.preventDefault();
              void toggleVoiceInput();
            }
          }}>
          <PresenceOrb size={184} state={state} />
        </div>
        <div class="plx-pr-status" data-state={state}>
          <span class="plx-pr-dot" style={{ background: status.color, boxShadow: `0 0 8px ${status.color}` }} />
          <span>{status.text}</span>
        </div>
        <div class="plx-pr-input">
          <input
            class="plx-pr-field"
            value={presenceInput.value}
            placeholder="Talk or type to Lyrvan…"
            aria-label="Talk or type to Lyrvan"
            onInput={(e) => (presenceInput.value = (e.currentTarget as HTMLInputElement).value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.isComposing) {
                e.preventDefault();
                void sendPresencePrompt();
              }
            }}
          />
          <button
            type="button"
            class={`plx-pr-mic${state === 'listening' ? ' is-on' : ''}`}
            title="Voice"
            aria-pressed={state === 'listening'}
            onClick={() => void toggleVoiceInput()}
          >
            <ShellIcon name="mic" size={16} />
          </button>
          <button type="button" class="plx-pr-send" title="Send" onClick={() => void sendPresencePrompt()}>
            <ShellIcon name="send" size={16} />
          </button>
        </div>
        <div class="plx-pr-reply plx-noscroll" aria-live="polite">
          <ReplyArea />
        </div>
        <ModelPicker />
        {canSpeak && (
          <button
            type="button"
            class={`plx-pr-voice${voiceReplies.value ? ' is-on' : ''}`}
            aria-pressed={voiceReplies.value}
            onClick={() => setVoiceReplies(!voiceReplies.value)}
          >
            <ShellIcon name={voiceReplies.value ? 'soundOn' : 'soundOff'} size={15} />
            <span>Voice replies {voiceReplies.value ? 'on' : 'off'}</span>
          </button>
        )}
      </div>
      <ContextCards />
      <footer class="plx-pr-foot">
        <span class="plx-pr-badge">{user.initials || '·'}</span>
        <span class="plx-pr-who">
          <span class="plx-pr-name">{user.name || 'Your Lyrvan'}</span>
          <span class="plx-pr-sub">{reachable ? 'Sovereign vault · synced' : 'Service cannot be reached · retrying'}</span>
        </span>
        {reachable ? (
          <span class="plx-pr-live">
            <ShellIcon name="saved" size={13} />
            live
          </span>
        ) : (
          <span class="plx-pr-live is-offline">
            <ShellIcon name="close" size={13} />
            offline
          </span>
        )}
      </footer>
    </aside>
  );
}
