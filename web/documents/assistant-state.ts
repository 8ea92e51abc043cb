// The assistant of one open wizard: per step a conversation, its phase, the
// deep-research switch and the lines of the last proposal, and one prompt
// text shared by the four steps. Made with the wizard and dropped with it;
// a stream or a build that ends after the close changes nothing.

import { signal, type Signal } from '@preact/signals';
import { selectedLlmId } from '../foundation/assistant-prefs';
import { streamChat } from '../foundation/chat-stream';
import { perFrame, type PerFrame } from '../foundation/per-frame';
import { personScope, projectScope } from '../foundation/work-scope';
import {
  ADD_FAILED,
  ADDED,
  aiBrief,
  aiDesignSystem,
  aiStandard,
  aiTemplate,
  assistantPrompt,
  assistantRequest,
  BUILD_MS,
  finishedReply,
  proposalLines,
  toolCallLabel,
  toolResultLabel,
  type AiPhase,
  type ChatTurn,
} from './assistant';
import { newRegistryId, saveBrief, saveDesignSystem, saveStandard, saveTemplate } from './registry';
import { STEP_KEYS, type RecordOf, type StepKey } from './wizard-model';

export interface AssistantHost {
  /** Puts a made record first in the step's list, selects it and shows the library. */
  place<K extends StepKey>(key: K, record: RecordOf[K]): void;
  onToast(message: string): void;
}

type PerKey<T> = Record<StepKey, Signal<T>>;
const perKey = <T>(make: () => T): PerKey<T> =>
  Object.fromEntries(STEP_KEYS.map((k) => [k, signal(make())])) as PerKey<T>;

export type Assistant = ReturnType<typeof createAssistant>;

export function createAssistant(host: AssistantHost) {
  let open = true;
  const prompt = signal('');
  const thread = perKey<ChatTurn[]>(() => []);
  const phase = perKey<AiPhase>(() => 'idle');
  const deep = perKey(() => false);
  const lines = perKey<string[]>(() => []);
  const builds = new Map<StepKey, ReturnType<typeof setTimeout>>();
  const frames = new Set<PerFrame>();

  /** Copies the turn at AT, changes the copy and puts it in its place. */
  function changeTurn(key: StepKey, at: number, change: (turn: ChatTurn) => void): void {
    const list = thread[key].value;
    if (!list[at]) return;
    const copy = { ...list[at] };
    change(copy);
    const next = list.slice();
    next[at] = copy;
    thread[key].value = next;
  }

  function stopBuild(key: StepKey): void {
    const t = builds.get(key);
    if (t !== undefined) clearTimeout(t);
    builds.delete(key);
  }

  /** Asks the step's assistant. Nothing while that step is still answering: the typed text stays. */
  async function askAssistant(key: StepKey, text: string): Promise<void> {
    const question = text.trim();
    if (!question || !open || phase[key].value === 'thinking') return;
    prompt.value = '';
    stopBuild(key);
    // This stream writes only to the turn it made, wherever later turns go.
    const at = thread[key].value.length + 1;
    thread[key].value = [...thread[key].value, { role: 'user', text: question, tools: [] }, { role: 'assistant', text: '', tools: [] }];
    phase[key].value = 'thinking';

    const req = assistantRequest(assistantPrompt(key, question, deep[key].value), projectScope.value, personScope.value, selectedLlmId.value);
    const tools: string[] = [];
    let answer = '';
    let toolsChanged = false;
    // Deltas gather here; the thread takes them at most once a frame.
    const frame = perFrame(() => {
      const shown = toolsChanged ? [...tools] : null;
      toolsChanged = false;
      changeTurn(key, at, (turn) => {
        turn.text = answer;
        if (shown) turn.tools = shown;
      });
    });
    frames.add(frame);
    const later = () => open && frame.schedule();
    const addTool = (label: string) => {
      tools.push(label);
      toolsChanged = true;
      later();
    };
    const reply = await streamChat(req, {
      onToolCall: (tool, summary) => addTool(toolCallLabel(tool, summary)),
      onToolResult: (tool, count) => addTool(toolResultLabel(tool, count)),
      onDelta: (delta) => {
        answer += delta;
        later();
      },
    });
    frame.cancel();
    frames.delete(frame);
    if (!open) return;
    const finished = finishedReply(reply, key);
    changeTurn(key, at, (turn) => {
      turn.text = finished;
      turn.tools = [...tools];
    });
    lines[key].value = proposalLines(finished);
    phase[key].value = 'ready';
  }

  /** Shows "building", then the sample; a second build starts the wait anew. */
  function buildProposal(key: StepKey): void {
    if (!open) return;
    stopBuild(key);
    phase[key].value = 'building';
    builds.set(
      key,
      setTimeout(() => {
        builds.delete(key);
        if (open) phase[key].value = 'built';
      }, BUILD_MS),
    );
  }

  /** Saves the proposal as a new record, selects it in the library, and tells whether the library holds it. */
  function addProposal(key: StepKey): Promise<void> {
    const project = projectScope.value;
    const found = lines[key].value;
    let written: Promise<boolean>;
    if (key === 'std') {
      const r = aiStandard(newRegistryId('std'), found, project);
      written = saveStandard(r);
      host.place('std', r);
    } else if (key === 'tpl') {
      const r = aiTemplate(newRegistryId('tpl'), project);
      written = saveTemplate(r);
      host.place('tpl', r);
    } else if (key === 'brief') {
      const r = aiBrief(newRegistryId('brief'), found, project);
      written = saveBrief(r);
      host.place('brief', r);
    } else {
      const r = aiDesignSystem(newRegistryId('ds'), project);
      written = saveDesignSystem(r);
      host.place('ds', r);
    }
    return written.then((ok) => host.onToast(ok ? ADDED : ADD_FAILED));
  }

  return {
    prompt,
    thread,
    phase,
    deep,
    lines,
    askAssistant,
    buildProposal,
    addProposal,
    close() {
      open = false;
      for (const k of STEP_KEYS) stopBuild(k);
      for (const f of frames) f.cancel();
      frames.clear();
    },
  };
}
