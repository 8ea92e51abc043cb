// The research library (the saved briefs), the launcher (frame a question,
// pick the source scope) and the sources-and-scope page, with the grid of
// source kinds the last two share.

import { briefsLoading, originStyle, sourceKinds, type ResearchBrief } from './briefs';
import { ResearchIcon } from './research-icons';
import { SCOPE_TOTAL, suggestedQuestions, type Research } from './research-state';

/** The card's monospaced line: sources, freshness and, when there is one, the tokens text shortened. */
export function cardMeta(b: ResearchBrief): string {
  let line = `${b.sources.length} sources · ${b.freshness}`;
  if (b.tokens) line += ` · ${b.tokens.replace(' tokens', ' tok')}`;
  return line;
}

/** The origins a card shows: the brief's scope, else its sources' distinct origins, at most seven. */
export function cardOrigins(b: ResearchBrief): string[] {
  const ids = b.scope.length ? b.scope : [...new Set(b.sources.map((s) => s.origin))];
  return ids.slice(0, 7);
}

function NewButton({ r, primary }: { r: Research; primary?: boolean }) {
  return (
    <button type="button" class={`rs-btn${primary ? ' is-primary' : ''}`} onClick={r.newResearch}>
      <ResearchIcon name="plus" size={14} />
      {' New research'}
    </button>
  );
}

function Emblem() {
  return (
    <div class="rs-emblem">
      <ResearchIcon name="beaker" size={26} />
    </div>
  );
}

function BriefCard({ r, b }: { r: Research; b: ResearchBrief }) {
  return (
    <article class="rs-card" data-brief={b.id}>
      <div class="rs-card-head">
        <span class="rs-tile">
          <ResearchIcon name="beaker" size={16} />
        </span>
        <div class="rs-card-titles">
          <div class="rs-card-title">
            <span class="rs-card-name">{b.title || b.topic}</span>
            {b.live === true && <span class="rs-new">NEW</span>}
          </div>
          <div class="rs-card-meta">{cardMeta(b)}</div>
        </div>
        <div class="rs-card-actions">
          <button type="button" class="rs-btn" onClick={() => void r.openBrief(b.id)}>
            Open
          </button>
          <button type="button" class="rs-btn" onClick={() => r.attachToDoc(b.id)}>
            Attach to doc
          </button>
        </div>
      </div>
      {b.question && <p class="rs-card-question">{b.question}</p>}
      <div class="rs-card-foot">
        <div class="rs-chips">
          {b.findings.slice(0, 3).map((f, i) => (
            <span key={i} class="rs-chip">
              {f}
            </span>
          ))}
        </div>
        <div class="rs-card-origins" title="Source scope">
          {cardOrigins(b).map((id) => {
            const o = originStyle(id);
            return (
              <span key={id} class="rs-origin-icon" title={o.label} style={{ color: o.color }}>
                <ResearchIcon name={o.icon} size={14} />
              </span>
            );
          })}
        </div>
      </div>
    </article>
  );
}

export function LibraryView({ r }: { r: Research }) {
  const list = r.listed.value;
  const n = list.length;
  return (
    <div class="rs-view rs-library plx-noscroll">
      <header class="rs-head">
        <div>
          <h1 class="rs-title">Research library</h1>
          <p class="rs-sub">
            {n}
            {' cited '}
            {n === 1 ? 'brief' : 'briefs'}
            {' · stored in your vault, reusable across documents'}
          </p>
        </div>
        <NewButton r={r} primary />
      </header>
      {briefsLoading.value && n === 0 ? (
        <div class="rs-cards" aria-busy="true">
          {[0, 1, 2].map((i) => (
            <div key={i} class="rs-card is-placeholder" />
          ))}
        </div>
      ) : n === 0 ? (
        <div class="rs-empty">
          <Emblem />
          <h2 class="rs-empty-title">No briefs yet</h2>
          <p class="rs-empty-text">
            Run grounded research across the web and your connected sources, then consolidate it into a cited brief saved to your vault.
          </p>
          <NewButton r={r} primary />
        </div>
      ) : (
        <div class="rs-cards">
          {list.map((b) => (
            <BriefCard key={b.id} r={r} b={b} />
          ))}
        </div>
      )}
    </div>
  );
}

/** The eight kinds of source, each a card that turns itself on or off. */
export function KindGrid({ r }: { r: Research }) {
  const scope = r.scopeOn.value;
  return (
    <div class="rs-kinds">
      {sourceKinds.map((k) => {
        const on = scope[k.id];
        return (
          <button
            key={k.id}
            type="button"
            class={`rs-kind${on ? ' is-on' : ''}`}
            aria-pressed={on}
            data-kind={k.id}
            onClick={() => r.toggleScope(k.id)}
          >
            <span class="rs-kind-icon" style={{ color: on ? originStyle(k.id).color : 'var(--faint)' }}>
              <ResearchIcon name={k.icon} size={18} />
            </span>
            <span class="rs-kind-text">
              <span class="rs-kind-label">{k.label}</span>
              <span class="rs-kind-meta">
                {k.meta}
                {' · '}
                {k.count}
              </span>
            </span>
            <span class={`rs-switch${on ? ' is-on' : ''}`} aria-hidden="true" />
          </button>
        );
      })}
    </div>
  );
}

export function LauncherView({ r }: { r: Research }) {
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' || e.isComposing) return;
    e.preventDefault();
    void r.start();
  };
  return (
    <div class="rs-view rs-launcher plx-noscroll">
      <Emblem />
      <h1 class="rs-title">What are you researching?</h1>
      <p class="rs-sub">
        Ask a question. Lyrvan researches across the web and every source in your scope, cites each finding, and consolidates the result into
        a reusable brief saved to your vault.
      </p>
      <div class="rs-ask">
        <ResearchIcon name="search" size={16} />
        <input
          class="rs-ask-input"
          type="text"
          value={r.input.value}
          placeholder="Frame the research question…"
          onInput={(e) => r.setInput((e.currentTarget as HTMLInputElement).value)}
          onKeyDown={onKeyDown}
        />
        <button
          type="button"
          class={`rs-toggle${r.deep.value ? ' is-on' : ''}`}
          title="Search broadly across many sources before answering"
          aria-pressed={r.deep.value}
          onClick={r.toggleDeep}
        >
          <ResearchIcon name="spark" size={13} />
          {' Deep research'}
        </button>
        <button type="button" class="rs-btn is-primary" onClick={() => void r.start()}>
          {'Start research '}
          <ResearchIcon name="arrow" size={14} />
        </button>
      </div>
      <div class="rs-suggestions">
        {suggestedQuestions.map((q) => (
          <button key={q} type="button" class="rs-suggestion" onClick={() => void r.start(q)}>
            {q}
          </button>
        ))}
      </div>
      <div class="rs-scope-line">
        <span>
          {'Source scope · '}
          {r.scopeEnabled.value}
          {' of '}
          {SCOPE_TOTAL}
          {' active'}
        </span>
        <span class="rs-hint">Tap to include or exclude</span>
      </div>
      <KindGrid r={r} />
    </div>
  );
}

export function ScopeView({ r }: { r: Research }) {
  return (
    <div class="rs-view rs-scope plx-noscroll">
      <div class="rs-scope-top">
        <button type="button" class="rs-back" onClick={r.toLibrary}>
          Library
        </button>
        <span class="rs-count">
          {r.scopeEnabled.value}
          {' / '}
          {SCOPE_TOTAL}
          {' active'}
        </span>
      </div>
      <h1 class="rs-title">Sources &amp; scope</h1>
      <p class="rs-sub">
        Everything the researcher is allowed to search and cite. Lyrvan reads across each active source — the web, your sovereign vault,
        connected apps, MCP servers, live data pipelines and governed registries — and attributes every finding to its origin.
      </p>
      <KindGrid r={r} />
    </div>
  );
}
