// The "Generate with AI" body of a wizard step: the conversation with the
// assistant, what it is doing, the sample it builds, and the prompt row.

import { monoText, DesignSystemCard, OutlineList, StudioIcon, TemplateThumb } from './kit';
import { AI_NOUN, promptSuggestions, textBlocks } from './assistant';
import type { Assistant } from './assistant-state';
import { sampleBrandSystem, sampleFindings, sampleOutline } from './samples';
import type { StepKey } from './wizard-model';

export function ProposalPreview({ k, lines }: { k: StepKey; lines: readonly string[] }) {
  if (k === 'std') return <OutlineList items={lines.length > 0 ? lines : sampleOutline} />;
  if (k === 'tpl') {
    return (
      <div class="doc-ai-thumb">
        <TemplateThumb variant="doc" />
      </div>
    );
  }
  if (k === 'brief') {
    const findings = lines.length > 0 ? lines : sampleFindings;
    return (
      <ol class="doc-ai-findings">
        {findings.map((f, i) => (
          <li key={i}>
            <span class="doc-ai-ref" style={monoText}>{`[${i + 1}]`}</span>
            <span>{f}</span>
          </li>
        ))}
      </ol>
    );
  }
  return <DesignSystemCard ds={sampleBrandSystem} />;
}

export function AssistantPanel({ ai, k }: { ai: Assistant; k: StepKey }) {
  const noun = AI_NOUN[k];
  const turns = ai.thread[k].value;
  const phase = ai.phase[k].value;
  const deep = ai.deep[k].value;
  const last = turns[turns.length - 1];
  const searching = phase === 'thinking' && !(last?.role === 'assistant' && last.text);
  const busy = phase === 'thinking';
  const ask = () => void ai.askAssistant(k, ai.prompt.value);
  return (
    <div class="doc-ai" data-key={k} data-phase={phase}>
      {turns.length > 0 && (
        <div class="doc-ai-thread">
          {turns.map((t, i) =>
            t.role === 'user' ? (
              <div key={i} class="doc-ai-turn is-user">
                <div class="doc-ai-bubble">{t.text}</div>
              </div>
            ) : (
              <div key={i} class="doc-ai-turn is-assistant">
                {t.tools.length > 0 && (
                  <div class="doc-ai-tools">
                    {t.tools.map((label, j) => (
                      <span key={j} class="doc-ai-tool">
                        <StudioIcon name="search" size={11} />
                        {label}
                      </span>
                    ))}
                  </div>
                )}
                {t.text && (
                  <div class="doc-ai-text">
                    {textBlocks(t.text).map((b, j) => (
                      <div key={j}>{b}</div>
                    ))}
                  </div>
                )}
              </div>
            ),
          )}
        </div>
      )}
      {searching && (
        <div class="doc-ai-thinking" role="status">
          <StudioIcon name="spark" size={13} color="var(--acc)" />
          {deep ? 'Deep research — vault + web…' : 'Searching vault + web…'}
        </div>
      )}
      {phase === 'idle' && turns.length === 0 && (
        <div class="doc-ai-suggestions">
          {promptSuggestions[k].map((s) => (
            <button key={s} type="button" class="doc-ai-suggestion" onClick={() => void ai.askAssistant(k, s)}>
              {s}
            </button>
          ))}
        </div>
      )}
      {phase === 'ready' && (
        <div class="doc-ai-offer">
          <button type="button" class="doc-btn is-primary" onClick={() => ai.buildProposal(k)}>
            {`Yes, build the ${noun}`}
          </button>
          <span class="doc-ai-hint">or keep refining above</span>
        </div>
      )}
      {phase === 'building' && (
        <div class="doc-wz-progress" role="status">
          <div class="doc-scan">
            <div />
          </div>
          <span>{`Building the ${noun}…`}</span>
        </div>
      )}
      {phase === 'built' && (
        <div class="doc-ai-built">
          <div class="doc-ai-built-head">
            <StudioIcon name="saved" size={16} color="var(--acc)" />
            <span class="doc-ai-built-title">{`Sample ${noun} ready to view`}</span>
            <span class="doc-ai-unsaved">not yet saved</span>
          </div>
          <ProposalPreview k={k} lines={ai.lines[k].value} />
          <div class="doc-ai-built-actions">
            <button type="button" class="doc-btn is-primary" onClick={() => void ai.addProposal(k)}>
              <StudioIcon name="plus" size={13} />
              Add to your library
            </button>
            <button type="button" class="doc-btn" onClick={() => ai.buildProposal(k)}>
              Regenerate
            </button>
          </div>
        </div>
      )}
      <div class="doc-ai-prompt">
        <input
          type="text"
          class="doc-ai-input"
          placeholder={`Describe the ${noun} you need…`}
          value={ai.prompt.value}
          onInput={(e) => (ai.prompt.value = e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter' || e.isComposing) return;
            e.preventDefault();
            ask();
          }}
        />
        <button
          type="button"
          class={`doc-ai-deep${deep ? ' is-on' : ''}`}
          title="Deep research"
          aria-pressed={deep}
          onClick={() => (ai.deep[k].value = !deep)}
        >
          <StudioIcon name="beaker" size={13} />
          Deep research
        </button>
        <button type="button" class={`doc-ai-send${busy ? ' is-dim' : ''}`} aria-label="Send" aria-disabled={busy} onClick={ask}>
          <StudioIcon name="send" size={14} />
        </button>
      </div>
    </div>
  );
}
