// The Search surface: one box over the vault and its knowledge graph. The
// route drives the search (typing and submitting only change the route);
// results are grouped in tabs and open where they belong, graph entities in
// the knowledge panel beside the list.

import { effect, useSignal } from '@preact/signals';
import { useEffect, useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { pushContext } from '../foundation/context-trail';
import { ClearButton } from '../foundation/clear-button';
import { Icon } from '../foundation/icons';
import { openDocument } from '../foundation/open-requests';
import { useReloadWhenBack } from '../foundation/use-service-back';
import { currentRoute, navigate, pathOf, queryOf } from '../foundation/routing';
import { isPersonScoped, personScope, projectScope, scopeLabel } from '../foundation/work-scope';
import { useSurfaceRoom } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import {
  COMBINED_EXAMPLE,
  EXAMPLE_QUERIES,
  connectionKindLabel,
  entityFromConnection,
  groupForPath,
  kindIcon,
  markSnippet,
  resultCrumb,
  resultTitle,
  resultsIn,
  routeResultPath,
  searchOperators,
  statsText,
  tabsOf,
  type GraphConnection,
  type SearchResult,
} from './search-model';
import { activeTab, lastAnswer, panelEntity, runSearch, searchField, searchedQuery, takeRouteQuery, type SearchView } from './search-state';

const SHOWN_CONNECTIONS = 6;
const SKELETON_ROWS = 5;

const actions = { navigate, openDocument, pushContext };

function openResult(r: SearchResult): void {
  if (r.kind === 'graph_entity') panelEntity.value = r;
  else if (r.kind === 'registry_item') navigate('/settings');
  else routeResultPath(r.path, r.ids || null, r.title, actions);
}

function openConnection(c: GraphConnection): void {
  if (c.path) routeResultPath(c.path, groupForPath(c.path), c.label, actions);
  else panelEntity.value = entityFromConnection(c);
}

/** Search text as the navigation that runs it. */
function submitQuery(text: string): void {
  const q = text.trim();
  if (q) navigate('/search?q=' + encodeURIComponent(q));
}

/**
 * A snippet as text nodes and marks, written straight into its paragraph when
 * the text or the query changes: a page of results holds thousands of marks,
 * and none of them ever changes on its own.
 */
export function Snippet({ text, query }: { text: string; query: string }) {
  const box = useRef<HTMLParagraphElement>(null);
  useLayoutEffect(() => {
    const p = box.current;
    if (!p) return;
    const frag = document.createDocumentFragment();
    for (const run of markSnippet(text, query)) {
      if (!run.hit) {
        frag.append(run.text);
        continue;
      }
      const mark = document.createElement('mark');
      mark.className = 'sr-hi';
      mark.textContent = run.text;
      frag.append(mark);
    }
    p.replaceChildren(frag);
  }, [text, query]);
  return <p class="sr-snippet" ref={box} />;
}

export function ResultRow({ result, query }: { result: SearchResult; query: string }) {
  const conns = result.connections.slice(0, SHOWN_CONNECTIONS);
  return (
    <li class="sr-item">
      <span class="sr-item-ico"><Icon name={kindIcon(result.kind_label)} size={18} /></span>
      <div class="sr-item-body">
        <div class="sr-item-top">
          <button type="button" class="sr-title" onClick={() => openResult(result)}>{resultTitle(result)}</button>
          {(result.kind_label || result.ids) && <span class="sr-badge">{result.kind_label || result.ids}</span>}
        </div>
        <div class="sr-crumb">{resultCrumb(result)}</div>
        {result.snippet && <Snippet text={result.snippet} query={query} />}
        {conns.length > 0 && (
          <div class="sr-conns">
            <span class="sr-conns-label">Connected:</span>
            {conns.map((c, i) => (
              <button key={i} type="button" class="w3-chip sr-conn" title={c.label} onClick={() => openConnection(c)}>
                <Icon name={kindIcon(connectionKindLabel(c.kind))} size={13} glow={false} />
                {c.label}
              </button>
            ))}
          </div>
        )}
      </div>
    </li>
  );
}

export function KnowledgePanel({ entity }: { entity: SearchResult }) {
  return (
    <aside class="w3-card sr-panel" aria-label="Knowledge panel">
      <div class="sr-panel-head">
        <span class="sr-panel-ico"><Icon name={kindIcon(entity.kind_label)} size={20} /></span>
        <div>
          <h3 class="sr-panel-title">{entity.title}</h3>
          {entity.kind_label && <div class="sr-panel-kind">{entity.kind_label}</div>}
        </div>
      </div>
      {entity.snippet && <p class="sr-panel-summary">{entity.snippet}</p>}
      {entity.connections.length > 0 ? (
        <div class="sr-panel-conns">
          <div class="w3-sectionlabel sr-panel-label">Connections</div>
          {entity.connections.map((c, i) => (
            <button key={i} type="button" class="sr-panel-conn" onClick={() => openConnection(c)}>
              <Icon name={kindIcon(connectionKindLabel(c.kind))} size={15} glow={false} />
              <span class="sr-panel-connlabel">{c.label}</span>
              <Icon name="chevron" size={13} glow={false} />
            </button>
          ))}
        </div>
      ) : (
        <p class="sr-panel-none w3-muted">No connections in the graph yet.</p>
      )}
    </aside>
  );
}

function HelpCard({ onClose, onPick }: { onClose: () => void; onPick: (text: string) => void }) {
  const example = (text: string) => (
    <button key={text} type="button" class="sr-op-ex" title={`Insert: ${text}`} onClick={() => onPick(text)}>
      {text}
    </button>
  );
  return (
    <section class="w3-card sr-help" aria-label="Advanced search">
      <div class="sr-help-head">
        <Icon name="sparkles" size={16} />
        <h3>Advanced search</h3>
        <div class="w3-spacer" />
        <button type="button" class="w3-iconbtn" aria-label="Close advanced features" onClick={onClose}>
          <Icon name="x" size={14} glow={false} />
        </button>
      </div>
      <p class="sr-help-intro">Refine any query with operators. Click an example to drop it into the search box.</p>
      {searchOperators.map((g) => (
        <div key={g.title} class="sr-help-group">
          <h4>{g.title}</h4>
          {g.operators.map((op) => (
            <div key={op.name} class="sr-op">
              <div class="sr-op-name">{op.name}</div>
              <div class="sr-op-exs">{op.examples.map(example)}</div>
              <p class="sr-op-desc">{op.description}</p>
            </div>
          ))}
        </div>
      ))}
      <p class="sr-help-foot">
        Operators stack freely, e.g. {example(COMBINED_EXAMPLE)}. The colon must touch its value (<code>filetype:pdf</code>, not{' '}
        <code>filetype: pdf</code>). Operator names are case-insensitive except <code>OR</code>. An unknown <code>word:value</code> is treated as
        plain text.
      </p>
    </section>
  );
}

function MainColumn({ view }: { view: SearchView }) {
  const query = searchedQuery.value;
  const answer = lastAnswer.value;
  const error = view.error.value;
  if (!query) {
    return (
      <div class="w3-empty sr-empty">
        <div class="w3-empty__glyph"><Icon name="sparkles" size={38} /></div>
        <h2>Search your entire Lyrvan</h2>
        <p>Notes, meetings, files, plans, decisions, people and orgs — one box, connected by your knowledge graph.</p>
        <div class="sr-examples">
          {EXAMPLE_QUERIES.map((q) => (
            <button
              key={q}
              type="button"
              class="w3-chip sr-example"
              onClick={() => {
                searchField.value = q;
                submitQuery(q);
              }}
            >
              <Icon name="search" size={13} glow={false} />
              {q}
            </button>
          ))}
        </div>
      </div>
    );
  }
  if (error) {
    return (
      <div class="w3-empty w3-empty--sm sr-error" role="alert">
        <div class="w3-empty__glyph"><Icon name="alert" size={36} /></div>
        <h2>Couldn't run your search</h2>
        <p class="sr-error-text">{error}</p>
        <button type="button" class="w3-btn" onClick={() => void runSearch(searchedQuery.peek(), view)}>Try again</button>
      </div>
    );
  }
  if (!answer) {
    if (!view.loading.value) return null;
    return (
      <div class="sr-skel" aria-label="Searching">
        {Array.from({ length: SKELETON_ROWS }, (_, i) => (
          <div key={i} class="sr-skel-row">
            <div class="w3-skel sr-skel-ico" />
            <div class="sr-skel-lines">
              <div class="w3-skel w3-skel-line" style={{ width: '40%' }} />
              <div class="w3-skel w3-skel-line" style={{ width: '22%' }} />
              <div class="w3-skel w3-skel-line" style={{ width: '88%' }} />
            </div>
          </div>
        ))}
      </div>
    );
  }
  const shown = resultsIn(answer.results, activeTab.value);
  if (shown.length === 0) {
    return (
      <div class="w3-empty w3-empty--sm sr-none">
        <div class="w3-empty__glyph"><Icon name="search" size={36} /></div>
        <h2>{`No results for “${query}”`}</h2>
        <p>Try different or fewer words, or clear the project scope.</p>
      </div>
    );
  }
  return (
    <ol class="sr-list">
      {shown.map((r, i) => <ResultRow key={`${r.path}\u0000${r.node_id}\u0000${i}`} result={r} query={query} />)}
    </ol>
  );
}

/** The side column and the gap before it, and the page's padding either side. */
const SIDE_COLUMN = 320 + 32;
const PAGE_PADDING = 2 * 32;

export function SearchSurface() {
  const loading = useSignal(false);
  const error = useSignal('');
  const helpOpen = useSignal(false);
  const view = useMemo<SearchView>(() => ({ loading, error }), []);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    field.current?.focus();
    return effect(() => {
      const route = currentRoute.value;
      void projectScope.value;
      void personScope.value;
      if (pathOf(route) !== '/search') return;
      takeRouteQuery(queryOf(route).get('q'), view);
    });
  }, []);
  // A search that failed runs again once the service answers; the field keeps
  // what is typed. When the answer that brought it back was "Try again"'s own
  // search, that one already runs: no second request.
  useReloadWhenBack(error.value !== '' && searchedQuery.value !== '', () => {
    if (error.peek() !== '' && !loading.peek()) return runSearch(searchedQuery.peek(), view);
  });

  const text = searchField.value;
  const answer = lastAnswer.value;
  const searched = searchedQuery.value !== '' && !error.value;
  const tabs = answer ? tabsOf(answer.results) : [];
  const entity = panelEntity.value;
  const scoped = isPersonScoped() || projectScope.value !== '';
  const panelShown = !!entity && !helpOpen.value;
  // The side column (320 px and its 32 px gap) folds when the results would keep
  // too little room: the help then flows in the column, the knowledge panel
  // waits behind a toggle. The page's own padding counts as the surface's.
  const room = useSurfaceRoom([{ id: 'side', side: 'end', width: SIDE_COLUMN, overlay: panelShown }], { chrome: PAGE_PADDING });
  const sideFolded = room.folded('side');

  return (
    <div class="sr-root" data-surface="Search">
      <form
        class="sr-form"
        role="search"
        onSubmit={(e) => {
          e.preventDefault();
          submitQuery(searchField.peek());
        }}
      >
        <Icon name="search" size={18} glow={false} />
        <input
          ref={field}
          class="sr-input"
          type="text"
          placeholder="Search your entire Lyrvan…"
          aria-label="Search"
          value={text}
          onInput={(e) => (searchField.value = (e.currentTarget as HTMLInputElement).value)}
        />
        <ClearButton text={text} label="Clear" onClear={() => (searchField.value = '')} field={field} class="w3-iconbtn sr-clear" size={14} />
        <button type="submit" class="w3-btn w3-btn--primary sr-submit" aria-label="Search">
          <Icon name="search" size={15} glow={false} />
        </button>
      </form>
      <button
        type="button"
        class="sr-advanced"
        aria-expanded={helpOpen.value}
        onClick={() => (helpOpen.value = !helpOpen.value)}
      >
        <Icon name="sparkles" size={14} glow={false} />
        Advanced features
        <Icon name={helpOpen.value ? 'chevron-down' : 'chevron'} size={12} glow={false} />
      </button>
      {searched && (
        <div class="sr-stats">
          <span class="sr-stats-text">{loading.value ? 'Searching…' : statsText(answer?.results.length ?? 0, answer ? answer.tookMs : null)}</span>
          {scoped && (
            <span class="w3-chip sr-scope">
              <Icon name="target" size={13} glow={false} />
              {isPersonScoped() ? 'Just me' : scopeLabel()}
            </span>
          )}
          <RoomToggle room={room} side="end" label="Knowledge panel" class="sr-paneltoggle" />
        </div>
      )}
      {searched && tabs.length > 2 && (
        <div class="sr-tabs" role="tablist" aria-label="Result groups">
          {tabs.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              class={`sr-tab${activeTab.value === t.key ? ' is-on' : ''}`}
              aria-selected={activeTab.value === t.key}
              onClick={() => (activeTab.value = t.key)}
            >
              {t.label}
              <span class="sr-tab-count">{t.count}</span>
            </button>
          ))}
        </div>
      )}
      <div class={`sr-body${helpOpen.value ? ' has-help' : ''}${panelShown ? ' has-panel' : ''}${sideFolded ? ' is-folded' : ''}`}>
        {helpOpen.value && (
          <HelpCard
            onClose={() => (helpOpen.value = false)}
            onPick={(t) => {
              searchField.value = t;
              field.current?.focus();
            }}
          />
        )}
        <div class="sr-main" {...room.main}>
          <MainColumn view={view} />
        </div>
        {entity && panelShown && (
          <RoomPane room={room} id="side">
            <KnowledgePanel entity={entity} />
          </RoomPane>
        )}
      </div>
    </div>
  );
}
