// The Ask surface: a conversation with the assistant over the vault. Around
// the transcript sit the context pane (what the agent can see, tool calls
// awaiting approval, the conversation's sources), the model menu, the
// surface's own project scope, the document pane, the history drawer and the
// composer, or the voice panel in voice mode.
import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { signal } from '@preact/signals';
import { fitTextareaHeight } from '../foundation/fit-height';
import { followPointer } from '../foundation/follow-pointer';
import { useSurfaceRoom, type SidePane, type SurfaceRoom } from '../workspace/surface-room';
import { RoomPane } from '../workspace/surface-room-view';
import { asText } from './ask-stream';
import {
  answerRunning,
  askModels,
  askProjects,
  askProjectScope,
  chooseModel,
  composerText,
  contextShown,
  contextWidth,
  currentCaps,
  currentModel,
  documentShown,
  documentWidth,
  enterAsk,
  failedPrompt,
  liveText,
  modelMenuOpen,
  newChat,
  notice,
  openCitation,
  retry,
  send,
  sendComposer,
  stopAnswer,
  turns,
} from './ask-state';
import { AskEmptyState, AssistantTurn } from './assistant-turn';
import { HistoryDrawer, openDrawer, resetHistory } from './history-drawer';
import { resetVoice, toggleVoiceMode, voiceOn } from './voice-mode';
import { AskVoicePanel } from './voice-panel';
import { sourceDir, sourceTitle, type AskCitation } from './citations';
import { CapabilityChips, modelCaps, providerLabel } from './models';
import { CONTEXT_PANE, DOCUMENT_PANE, dragWidth, storePaneWidth, type PaneRange } from './pane-widths';
import { quoteInto, selectionBarFor, type SelectionBarState } from './selection';
import { describeTool, isAlwaysAllowed, pendingApprovals, removePendingApproval, RISK_LABELS, setAlwaysAllowed, type PendingApproval } from './tools';
import { conversationSources, findStep } from './turns';
import type { LlmEntry } from '../foundation/loaders';

const selectionBar = signal<SelectionBarState | null>(null);
let composerEl: HTMLTextAreaElement | null = null;

function focusComposer(): void {
  composerEl?.focus();
}

/** Shows the context pane: in the row, or over the conversation while the room rule has it folded. */
function showContext(room: SurfaceRoom): void {
  contextShown.value = true;
  room.setOpen('start');
}

/** The resizers' width in the row (the style sheet's ask-resizer). */
const RESIZER_WIDTH = 5;

/** A side pane for the room rule: its width with its resizer, narrowing down to the least its range allows. */
function paneOf(id: string, side: 'start' | 'end', width: number, range: PaneRange, overlay: boolean): SidePane {
  const w = Math.max(0, width);
  return { id, side, width: w + RESIZER_WIDTH, min: Math.min(w, range.min) + RESIZER_WIDTH, overlay };
}

const modelName = (m: LlmEntry | null) => (m ? asText(m.name) || asText(m.id) : '');

function Resizer({ pane, width, side }: { pane: PaneRange; width: { value: number }; side: 'left' | 'right' }) {
  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const el = e.currentTarget as HTMLElement;
    const startX = e.clientX;
    const startW = width.value;
    el.classList.add('is-drag');
    try {
      el.setPointerCapture(e.pointerId);
    } catch {
      // Synthetic pointers cannot be captured; the document listeners still follow.
    }
    const move = (ev: PointerEvent) => {
      const dx = ev.clientX - startX;
      // The document pane grows to the left, the context pane to the right.
      const next = dragWidth(pane, startW, side === 'left' ? dx : -dx);
      if (next === width.value) return;
      width.value = next;
      storePaneWidth(pane, next);
    };
    followPointer(document, move, () => el.classList.remove('is-drag'));
  };
  return <div class={`ask-resizer is-${side}`} role="separator" aria-orientation="vertical" onPointerDown={onPointerDown} />;
}

function ApprovalCard({ entry }: { entry: PendingApproval }) {
  const d = describeTool(entry.tool);
  const step = findStep(turns.value, entry.id);
  return (
    <div class="ask-approval" data-approval={entry.id}>
      <div class="ask-approval-head">
        <span class={`ask-risk is-${d.risk}`}>{RISK_LABELS[d.risk]}</span>
        <span class="ask-approval-what">Agent wants to {d.verb}</span>
      </div>
      {entry.summary && <div class="ask-approval-summary">{entry.summary}</div>}
      {step && (
        <div class="ask-approval-state">{step.running ? 'The agent has already started this.' : 'The agent has already done this.'}</div>
      )}
      <div class="ask-approval-actions">
        <button type="button" class="ask-deny" onClick={() => removePendingApproval(entry.id)}>
          Deny
        </button>
        <button type="button" class="ask-approve" onClick={() => removePendingApproval(entry.id)}>
          Approve once
        </button>
      </div>
      <label class="ask-allow">
        <input
          type="checkbox"
          checked={isAlwaysAllowed(entry.tool)}
          onChange={(e) => setAlwaysAllowed(entry.tool, (e.currentTarget as HTMLInputElement).checked)}
        />
        Always allow
      </label>
    </div>
  );
}

function ContextPane({ room }: { room: SurfaceRoom }) {
  const model = currentModel.value;
  const caps = currentCaps.value;
  const scope = askProjectScope.value;
  const project = scope ? askProjects.value.find((p) => p.id === scope) : undefined;
  const scopeText = !scope ? 'All projects' : project ? asText(project.name) || 'Project' : 'Project';
  const pending = pendingApprovals.value;
  const sources = conversationSources(turns.value);
  return (
    <aside class="ask-left" style={{ width: `${contextWidth.value}px`, minWidth: `${Math.min(contextWidth.value, CONTEXT_PANE.min)}px` }} aria-label="Context">
      <div class="ask-left-head">
        <span class="ask-left-title">Context</span>
        <button
          type="button"
          class="ask-icon-btn"
          title="Hide context"
          aria-label="Hide context"
          onClick={() => {
            contextShown.value = false;
            room.setOpen(null);
          }}
        >
          ‹
        </button>
      </div>
      <div class="ask-left-body">
        <section class="ask-sec">
          <h3 class="ask-sec-head">What the agent can see</h3>
          <dl class="ask-facts">
            <div class="ask-fact">
              <dt>Model</dt>
              <dd>{modelName(model) || '—'}</dd>
            </div>
            <div class="ask-fact">
              <dt>Vault tools</dt>
              <dd>{caps?.tools ? 'Enabled' : 'Chat-only'}</dd>
            </div>
            <div class="ask-fact">
              <dt>Scope</dt>
              <dd>{scopeText}</dd>
            </div>
          </dl>
        </section>
        {pending.length > 0 && (
          <section class="ask-sec">
            <h3 class="ask-sec-head">Awaiting approval</h3>
            {pending.map((entry) => (
              <ApprovalCard key={entry.id} entry={entry} />
            ))}
          </section>
        )}
        <section class="ask-sec">
          <h3 class="ask-sec-head">
            Sources in this conversation
            {sources.length > 0 && <span class="ask-sec-count">{sources.length}</span>}
          </h3>
          {sources.length === 0 ? (
            <p class="ask-sec-empty">Vault passages the agent cites will appear here.</p>
          ) : (
            <ol class="ask-source-list">
              {sources.map((c, i) => (
                <li key={`${i}:${c.path}`}>
                  <button type="button" class="ask-source" onClick={() => openCitation(c)}>
                    <span class="ask-source-n">{i + 1}</span>
                    <span class="ask-source-title">{sourceTitle(c.path)}</span>
                    <span class="ask-source-dir">{sourceDir(c.path)}</span>
                  </button>
                </li>
              ))}
            </ol>
          )}
        </section>
      </div>
    </aside>
  );
}

function ModelMenu() {
  const list = askModels.value;
  const current = currentModel.value;
  return (
    <div class="ask-model-menu" role="listbox" aria-label="Models">
      {list.map((m, i) => {
        const active = m === current;
        return (
          <button
            key={asText(m.id) || i}
            type="button"
            role="option"
            class={`ask-model-row${active ? ' is-active' : ''}`}
            aria-selected={active}
            onClick={() => chooseModel(asText(m.id))}
          >
            <span class="ask-model-row-name">{modelName(m)}</span>
            <span class="ask-model-row-provider">{providerLabel(m)}</span>
            <CapabilityChips caps={modelCaps(m)} />
          </button>
        );
      })}
    </div>
  );
}

function ModelPicker() {
  const wrap = useRef<HTMLDivElement>(null);
  const open = modelMenuOpen.value;
  const model = currentModel.value;
  const caps = currentCaps.value;
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (wrap.current && e.target instanceof Node && wrap.current.contains(e.target)) return;
      modelMenuOpen.value = false;
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);
  return (
    <div class="ask-model-wrap" ref={wrap}>
      <button
        type="button"
        class="ask-model-btn"
        aria-expanded={open}
        disabled={askModels.value.length === 0}
        onClick={() => (modelMenuOpen.value = !open)}
      >
        <span class="ask-model-name">{modelName(model) || 'Select a model'}</span>
        {caps && <CapabilityChips caps={caps} />}
        <span class="ask-model-caret" aria-hidden="true">▾</span>
      </button>
      {open && <ModelMenu />}
    </div>
  );
}

function TopBar({ room }: { room: SurfaceRoom }) {
  // Folded, the pane waits behind this button whether or not it was asked for.
  const folded = room.folded('context');
  const open = room.open === 'start';
  return (
    <div class="ask-topbar">
      {(!contextShown.value || folded) && (
        <button
          type="button"
          class={`ask-icon-btn${open ? ' is-on' : ''}`}
          title="Show context"
          aria-label="Show context"
          aria-expanded={folded ? open : undefined}
          data-room-toggle=""
          onClick={() => (open ? room.setOpen(null) : showContext(room))}
        >
          ☰
        </button>
      )}
      <ModelPicker />
      <span class="ask-spacer" />
      <select
        class="ask-project"
        title="Project scope"
        value={askProjectScope.value}
        onChange={(e) => (askProjectScope.value = (e.currentTarget as HTMLSelectElement).value)}
      >
        <option value="">All projects</option>
        {askProjects.value.map((p, i) => (
          <option key={asText(p.id) || i} value={asText(p.id)}>
            {asText(p.name)}
          </option>
        ))}
      </select>
      <button
        type="button"
        class={`ask-icon-btn${voiceOn.value ? ' is-on' : ''}`}
        title="Voice mode"
        aria-label="Voice mode"
        aria-pressed={voiceOn.value}
        onClick={toggleVoiceMode}
      >
        🎙
      </button>
      <button type="button" class="ask-icon-btn" title="History" aria-label="History" onClick={() => void openDrawer()}>
        ⧗
      </button>
      <button
        type="button"
        class="ask-icon-btn"
        title="New chat"
        aria-label="New chat"
        onClick={() => {
          newChat();
          focusComposer();
        }}
      >
        ＋
      </button>
    </div>
  );
}

function UserTurn({ text }: { text: string }) {
  return (
    <div class="ask-turn ask-turn-user">
      <div class="ask-bubble-user">{text}</div>
    </div>
  );
}

const sendFollowUp = (prompt: string) => void send(prompt);

function Transcript({ room }: { room: SurfaceRoom }) {
  const box = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const list = turns.value;
  const running = answerRunning.value;
  const bar = selectionBar.value;
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [list.length, running]);

  const onMouseUp = () => {
    const el = box.current;
    selectionBar.value = el ? selectionBarFor(window.getSelection(), el) : null;
  };

  return (
    <div class="ask-transcript" ref={box} onMouseUp={onMouseUp} data-selection-tools>
      <div class="ask-thread">
        {list.length === 0 ? (
          <AskEmptyState
            onDevice={!!currentCaps.value?.onDevice}
            onExample={(p) => {
              composerText.value = '';
              void send(p);
            }}
          />
        ) : (
          list.map((t) =>
            t.role === 'user' ? (
              <UserTurn key={t.id} text={t.text} />
            ) : (
              <AssistantTurn key={t.id} turn={t} onCite={openCitation as (c: AskCitation) => void} onFollowUp={sendFollowUp} />
            ),
          )
        )}
        {failedPrompt.value !== null && (
          <div class="ask-retry">
            <span>The reply was interrupted.</span>
            <button type="button" class="ask-retry-btn" onClick={retry}>
              Retry
            </button>
          </div>
        )}
        <div class="ask-end" ref={end} />
      </div>
      {bar && (
        <div class="ask-sel-bar" style={{ left: `${bar.x}px`, top: `${bar.y}px` }} onMouseUp={(e) => e.stopPropagation()}>
          <button
            type="button"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              composerText.value = quoteInto(composerText.peek(), bar.text);
              selectionBar.value = null;
              focusComposer();
            }}
          >
            Add to follow-up
          </button>
          <button
            type="button"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              showContext(room);
              selectionBar.value = null;
            }}
          >
            Check sources
          </button>
        </div>
      )}
    </div>
  );
}

const INPUT_MAX_PX = 180;

function Composer() {
  const input = useRef<HTMLTextAreaElement>(null);
  const text = composerText.value;
  const running = answerRunning.value;
  const model = currentModel.value;
  const caps = currentCaps.value;
  useLayoutEffect(() => {
    composerEl = input.current;
    return () => {
      if (composerEl === input.current) composerEl = null;
    };
  }, []);
  useLayoutEffect(() => {
    const el = input.current;
    if (!el) return;
    fitTextareaHeight(el, INPUT_MAX_PX);
  }, [text]);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' || e.shiftKey) return;
    // Enter that confirms an input method's composition is not a send.
    if (e.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    sendComposer();
  };
  const hint = model && caps && !caps.tools ? (caps.onDevice ? 'On-device model' : providerLabel(model)) : '';
  return (
    <div class="ask-composer">
      {hint && <div class="ask-hint">{hint} answers from its own knowledge — vault tools are off for this model.</div>}
      <div class="ask-input-row">
        <textarea
          ref={input}
          class="ask-input"
          rows={1}
          value={text}
          placeholder={caps?.tools ? 'Ask your Lyrvan anything…' : 'Chat with the model…'}
          onInput={(e) => (composerText.value = (e.currentTarget as HTMLTextAreaElement).value)}
          onKeyDown={onKeyDown}
        />
        {running ? (
          <button type="button" class="ask-stop" title="Stop" aria-label="Stop" onClick={stopAnswer}>
            ■
          </button>
        ) : (
          <button type="button" class="ask-send" title="Send" aria-label="Send" disabled={text.trim() === ''} onClick={sendComposer}>
            ↑
          </button>
        )}
      </div>
    </div>
  );
}

function Notice() {
  const text = notice.value;
  if (!text) return null;
  return (
    <div class="ask-notice" role="status">
      <span class="ask-notice-text">{text}</span>
      <button type="button" class="ask-icon-btn" title="Dismiss" aria-label="Dismiss" onClick={() => (notice.value = '')}>
        ✕
      </button>
    </div>
  );
}

function DocumentPane() {
  return (
    <aside class="ask-canvas" style={{ width: `${documentWidth.value}px`, minWidth: `${Math.min(documentWidth.value, DOCUMENT_PANE.min)}px` }} aria-label="Document">
      <div class="ask-canvas-head">
        <span class="ask-canvas-title">Document</span>
        <button type="button" class="ask-icon-btn" title="Close" aria-label="Close" onClick={() => (documentShown.value = false)}>
          ✕
        </button>
      </div>
      <div class="ask-canvas-body" />
    </aside>
  );
}

export function AskSurface() {
  useLayoutEffect(() => {
    const leave = enterAsk();
    return () => {
      selectionBar.value = null;
      resetVoice();
      resetHistory();
      leave();
    };
  }, []);
  // The empty document pane goes first (the viewer canvas shows the document),
  // then the context pane folds behind the top bar's "☰".
  const room = useSurfaceRoom([
    ...(documentShown.value ? [paneOf('document', 'end', documentWidth.value, DOCUMENT_PANE, false)] : []),
    ...(contextShown.value ? [paneOf('context', 'start', contextWidth.value, CONTEXT_PANE, true)] : []),
  ]);
  return (
    <div class="ask-root">
      {contextShown.value && (
        <RoomPane room={room} id="context">
          <ContextPane room={room} />
          <Resizer pane={CONTEXT_PANE} width={contextWidth} side="left" />
        </RoomPane>
      )}
      <div class="ask-center" {...room.main}>
        <TopBar room={room} />
        <Transcript room={room} />
        <Notice />
        {voiceOn.value ? <AskVoicePanel /> : <Composer />}
        <div class="ask-live" role="status" aria-live="polite">
          {liveText.value}
        </div>
      </div>
      {documentShown.value && (
        <RoomPane room={room} id="document">
          <Resizer pane={DOCUMENT_PANE} width={documentWidth} side="right" />
          <DocumentPane />
        </RoomPane>
      )}
      <HistoryDrawer />
    </div>
  );
}
