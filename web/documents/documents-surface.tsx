// The Documents surface: a rail of the registry's five collections beside
// the chosen collection, the document wizard or one document's export view.
// Its state is made for each mount and dropped with it; the lists are read
// whole on mount and again whenever the wizard hands back.

import { signal } from '@preact/signals';
import type { ComponentChildren } from 'preact';
import { memo } from 'preact/compat';
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { newestOnly } from '../foundation/newest-only';
import { currentRoute, navigate, routeQuery } from '../foundation/routing';
import { toast } from '../foundation/toast';
import { useMeasuredTops, WindowedRows } from '../foundation/windowed-rows';
import { projectScope, scopeLabel } from '../foundation/work-scope';
import { useSurfaceRoom } from '../workspace/surface-room';
import { RoomPane, RoomToggle } from '../workspace/surface-room-view';
import { DocumentWizard } from './document-wizard';
import { DocumentExportView } from './export/export-view';
import { KindBadge, monoText, SourceBadge, StudioIcon, TemplateThumb } from './kit';
import {
  filterByProject,
  listBriefs,
  listDesignSystems,
  listDocuments,
  listStandards,
  listTemplates,
  seedRegistry,
  type DesignSystemRecord,
  type DocumentRecord,
  type ResearchBrief,
  type StandardRecord,
  type TemplateRecord,
} from './registry';
import { countOf, textOf, textsOf, wizardRoute, type WizardPreselect } from './wizard-model';

export const RAIL_WIDTH = 214;

type CollectionView = 'library' | 'standards' | 'templates' | 'briefs' | 'designsystems';
type View = CollectionView | 'wizard' | 'viewer';

function createStudio() {
  const view = signal<View>('library');
  const openDoc = signal<DocumentRecord | null>(null);
  const startStage = signal(0);
  const preselect = signal<WizardPreselect | null>(null);
  /** Bumped each time the wizard opens from another view, so it opens anew. */
  const wizardKey = signal(0);
  const documents = signal<DocumentRecord[]>([]);
  const standards = signal<StandardRecord[]>([]);
  const templates = signal<TemplateRecord[]>([]);
  const briefs = signal<ResearchBrief[]>([]);
  const designSystems = signal<DesignSystemRecord[]>([]);
  /** The wizard reads the registry only once the samples are in, or a first open would find it empty. */
  const seeded = signal(false);
  let lastWizardRoute = '';
  let mounted = true;
  const loads = newestOnly();

  async function reload(): Promise<void> {
    const ticket = loads.begin();
    const [d, s, t, b, ds] = await Promise.all([listDocuments(), listStandards(), listTemplates(), listBriefs(), listDesignSystems()]);
    if (!mounted || !ticket.current()) return;
    documents.value = d;
    standards.value = s;
    templates.value = t;
    briefs.value = b;
    designSystems.value = ds;
  }

  function openWizard(stage: number, pre: WizardPreselect | null): void {
    startStage.value = stage;
    preselect.value = pre;
    if (view.value !== 'wizard') {
      wizardKey.value++;
      view.value = 'wizard';
    }
  }

  function followRoute(): void {
    const asked = wizardRoute(routeQuery());
    if (!asked) {
      lastWizardRoute = '';
      return;
    }
    if (asked.key === lastWizardRoute) return;
    lastWizardRoute = asked.key;
    openWizard(asked.stage, asked.preselect);
  }

  return {
    view,
    openDoc,
    startStage,
    preselect,
    wizardKey,
    seeded,
    documents,
    standards,
    templates,
    briefs,
    designSystems,
    openWizard,
    followRoute,
    async start() {
      await seedRegistry();
      if (!mounted) return;
      seeded.value = true;
      await reload();
    },
    stop() {
      mounted = false;
      loads.invalidate();
    },
    show(v: CollectionView) {
      view.value = v;
    },
    exitWizard() {
      view.value = 'library';
      void reload();
    },
    openDocument(doc: DocumentRecord) {
      void reload();
      openDoc.value = doc;
      view.value = 'viewer';
    },
    backFromViewer() {
      view.value = 'library';
    },
  };
}

type Studio = ReturnType<typeof createStudio>;

const TABS: readonly [CollectionView, string, string][] = [
  ['library', 'Library', 'docs'],
  ['standards', 'Standards', 'book'],
  ['templates', 'Templates', 'layout'],
  ['briefs', 'Research briefs', 'beaker'],
  ['designsystems', 'Design systems', 'palette'],
];

function countFor(s: Studio, v: CollectionView): number {
  if (v === 'library') return s.documents.value.length;
  if (v === 'standards') return s.standards.value.length;
  if (v === 'templates') return s.templates.value.length;
  if (v === 'briefs') return s.briefs.value.length;
  return s.designSystems.value.length;
}

function Rail({ s }: { s: Studio }) {
  const view = s.view.value;
  return (
    <nav class="doc-rail doc-noscroll" aria-label="Documents" style={{ width: `${RAIL_WIDTH}px` }}>
      <button type="button" class="doc-btn is-primary doc-rail-new" onClick={() => s.openWizard(0, null)}>
        <StudioIcon name="plus" size={14} />
        New document
      </button>
      <div class="doc-rail-group">Workspace</div>
      {TABS.map(([v, label, icon]) => {
        const on = view === v || (v === 'library' && view === 'viewer');
        return (
          <button key={v} type="button" class={`doc-rail-tab${on ? ' is-on' : ''}`} aria-current={on ? 'page' : undefined} data-view={v} onClick={() => s.show(v)}>
            <StudioIcon name={icon} size={15} />
            <span class="doc-rail-label">{label}</span>
            <span class="doc-rail-count" style={monoText}>{countFor(s, v)}</span>
          </button>
        );
      })}
      <div class="doc-rail-foot">
        <span class={`doc-dot${projectScope.value ? ' is-on' : ''}`} />
        <span>
          <span class="doc-rail-scoped">Scoped to</span>
          <br />
          <b>{scopeLabel()}</b>
        </span>
      </div>
    </nav>
  );
}

function Header({ title, subtitle, action, big }: { title: string; subtitle: string; action: ComponentChildren; big?: boolean }) {
  return (
    <div class="doc-head">
      <div class="doc-head-text">
        <h1 class={`doc-title${big ? ' is-big' : ''}`}>{title}</h1>
        <div class="doc-subtitle">{subtitle}</div>
      </div>
      {action}
    </div>
  );
}

const NewButton = ({ s }: { s: Studio }) => (
  <button type="button" class="doc-btn is-primary" onClick={() => s.openWizard(0, null)}>
    <StudioIcon name="plus" size={14} />
    New document
  </button>
);

const AddButton = ({ label, onClick, primary }: { label: string; onClick: () => void; primary?: boolean }) => (
  <button type="button" class={`doc-btn ${primary ? 'is-primary' : 'is-outline'}`} onClick={onClick}>
    <StudioIcon name="plus" size={14} />
    {label}
  </button>
);

/** One document of the library. */
const DocumentCard = memo(function DocumentCard({ doc, onOpen }: { doc: DocumentRecord; onOpen: (doc: DocumentRecord) => void }) {
  return (
    <button type="button" class="doc-card" data-card={`doc-${doc.id}`} onClick={() => onOpen(doc)}>
      <span class="doc-thumb" style={{ height: '140px' }}>
        <TemplateThumb variant={textOf(doc.thumbVariant)} />
      </span>
      <span class="doc-card-marks">
        <KindBadge kind={textOf(doc.kind)} />
        {doc.createdBy === 'ai' && (
          <span class="doc-aibuilt">
            <StudioIcon name="spark" size={11} />
            AI built
          </span>
        )}
      </span>
      <span class="doc-card-title">{textOf(doc.title)}</span>
      <span class="doc-card-meta">{`${textOf(doc.standardName)} · ${textOf(doc.date)} · ${textOf(doc.size)}`}</span>
    </button>
  );
});

const CARD_MIN_PX = 236;
const CARD_GAP_PX = 16;
const LIBRARY_COLUMNS = `repeat(auto-fill, minmax(${CARD_MIN_PX}px, 1fr))`;
/** A row of cards with one-line titles and the gap below it, before any row is drawn. */
const CARD_ROW_GUESS_PX = 258;

/** The columns `repeat(auto-fill, minmax(236px, 1fr))` with 16 px gaps makes in a box this wide. */
function libraryColumns(width: number): number {
  return Math.max(1, Math.floor((width + CARD_GAP_PX) / (CARD_MIN_PX + CARD_GAP_PX)));
}

/** The columns of the library's box, followed as it resizes. */
function useLibraryColumns(box: { current: HTMLElement | null }): number {
  const [columns, setColumns] = useState(0);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const follow = () => setColumns(libraryColumns(el.clientWidth));
    follow();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(follow);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return columns;
}

interface LibraryRowsProps {
  docs: readonly DocumentRecord[];
  columns: number;
  onOpen: (doc: DocumentRecord) => void;
  /** A row's mean height as last reckoned, the first guess of the next list. */
  rowHeight: { current: number };
}

// Only the rows of cards near the view are drawn, so a library of thousands,
// or a change of scope over it, costs a screenful. Each row is laid out on the
// grid's own columns, which keeps the cards where one grid would put them.
// Rows and cards are keyed by place, not by document: a change of scope or a
// reload hands the cards drawn new documents to show, which costs their texts
// and classes, not a screenful of new elements. Heights stay kept by row: a
// row drawn again is measured again, and one not drawn is a guess either way.
function LibraryRows({ docs, columns, onOpen, rowHeight }: LibraryRowsProps) {
  const rows = Math.ceil(docs.length / columns);
  // The height rows stood at in the list this one replaces, kept for its life.
  const [guess] = useState(() => rowHeight.current);
  const { tops, onRowSizes } = useMeasuredTops(rows, guess);
  if (rows > 0) rowHeight.current = tops[rows] / rows;
  return (
    <WindowedRows
      class="doc-lib-rows"
      tops={tops}
      overscan={1}
      onRowSizes={onRowSizes}
      attrs={{ 'data-cards': docs.length, 'data-columns': columns }}
      row={(i) => (
        <div key={i} class="doc-lib-row" data-row={i} style={{ gridTemplateColumns: LIBRARY_COLUMNS }}>
          {docs.slice(i * columns, (i + 1) * columns).map((d, place) => (
            <DocumentCard key={place} doc={d} onOpen={onOpen} />
          ))}
        </div>
      )}
    />
  );
}

function LibraryGrid({ docs, onOpen }: { docs: readonly DocumentRecord[]; onOpen: (doc: DocumentRecord) => void }) {
  const box = useRef<HTMLDivElement>(null);
  const columns = useLibraryColumns(box);
  const rowHeight = useRef(CARD_ROW_GUESS_PX);
  return (
    <div ref={box} class="doc-grid doc-library doc-fadeup">
      {/* Heights measured at one width belong to other rows at another. */}
      {columns > 0 && <LibraryRows key={columns} docs={docs} columns={columns} onOpen={onOpen} rowHeight={rowHeight} />}
    </div>
  );
}

function LibraryView({ s }: { s: Studio }) {
  const all = s.documents.value;
  const scope = projectScope.value;
  const inScope = useMemo(() => filterByProject(all, scope), [all, scope]);
  return (
    <>
      <Header
        big
        title="Documents"
        subtitle={`${all.length} documents · built from your standards, templates and research`}
        action={<NewButton s={s} />}
      />
      {inScope.length === 0 ? (
        <div class="doc-empty">
          <StudioIcon name="docs" size={30} color="var(--faint)" />
          <div class="doc-empty-title">No documents yet</div>
          <div class="doc-empty-line">Build your first enterprise document from a standard, template and research.</div>
          <NewButton s={s} />
        </div>
      ) : (
        <LibraryGrid docs={inScope} onOpen={s.openDocument} />
      )}
    </>
  );
}

function StandardsView({ s }: { s: Studio }) {
  return (
    <>
      <Header
        title="Standards"
        subtitle="Reusable section structures. Reuse one to skip generating structure from scratch."
        action={<AddButton label="Add standard" onClick={() => s.openWizard(0, { mode: 'ai' })} />}
      />
      <div class="doc-rows">
        {filterByProject(s.standards.value, projectScope.value).map((r) => (
          <div key={r.id} class="doc-row">
            <span class="doc-tile">
              <StudioIcon name="book" size={16} color="var(--acc)" />
            </span>
            <span class="doc-row-text">
              <span class="doc-row-name">
                {textOf(r.name)} <SourceBadge source={textOf(r.source)} />
              </span>
              <span class="doc-row-desc">{textOf(r.description)}</span>
              <span class="doc-row-meta" style={monoText}>{`${countOf(r.sections)} sections · ${countOf(r.usedBy)} uses`}</span>
            </span>
            <button type="button" class="doc-btn is-outline" onClick={() => s.openWizard(0, { standardId: r.id, mode: 'library' })}>
              Use <StudioIcon name="arrow" size={13} />
            </button>
          </div>
        ))}
      </div>
    </>
  );
}

function TemplatesView({ s }: { s: Studio }) {
  return (
    <>
      <Header
        title="Templates"
        subtitle="Layout designs. Each preview is a sample of the document the template produces."
        action={<AddButton label="Add template" onClick={() => s.openWizard(1, { mode: 'ai' })} />}
      />
      <div class="doc-grid" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))' }}>
        {filterByProject(s.templates.value, projectScope.value).map((t) => (
          <button key={t.id} type="button" class="doc-card" data-card={`tpl-${t.id}`} onClick={() => s.openWizard(1, { templateId: t.id, mode: 'library' })}>
            <span class="doc-thumb" style={{ height: '150px' }}>
              <TemplateThumb variant={textOf(t.previewVariant)} />
            </span>
            <span class="doc-card-title">{textOf(t.name)}</span>
            <span class="doc-row-desc">{textOf(t.description)}</span>
            <span class="doc-card-marks">
              <SourceBadge source={textOf(t.source)} />
              <span class="doc-card-meta" style={monoText}>{textOf(t.targetFormats)}</span>
            </span>
          </button>
        ))}
      </div>
    </>
  );
}

function BriefsView({ s }: { s: Studio }) {
  return (
    <>
      <Header
        title="Research briefs"
        subtitle="Cited findings, ready to augment a document without re-running research."
        action={<AddButton primary label="Create and add research brief" onClick={() => navigate('/research?new=1')} />}
      />
      <div class="doc-rows">
        {filterByProject(s.briefs.value, projectScope.value).map((b) => (
          <div key={b.id} class="doc-row is-brief">
            <div class="doc-row-top">
              <span class="doc-tile">
                <StudioIcon name="beaker" size={16} color="var(--acc)" />
              </span>
              <span class="doc-row-text">
                <span class="doc-row-name">{textOf(b.topic)}</span>
                <span class="doc-row-meta" style={monoText}>{`${countOf(b.sourceCount)} sources · ${textOf(b.freshness)}`}</span>
              </span>
              <button type="button" class="doc-btn is-outline" onClick={() => s.openWizard(2, { briefId: b.id, mode: 'library' })}>
                <StudioIcon name="plus" size={13} /> Attach
              </button>
            </div>
            <div class="doc-chips">
              {textsOf(b.findings).map((f, i) => (
                <span key={i} class="doc-chip">
                  {f}
                </span>
              ))}
            </div>
          </div>
        ))}
      </div>
    </>
  );
}

function DesignSystemsView({ s }: { s: Studio }) {
  return (
    <>
      <Header
        title="Design systems"
        subtitle="Company brand kits — logo, colors, fonts and graphics standards. Apply one to any document."
        action={<AddButton label="Add design system" onClick={() => s.openWizard(3, { mode: 'ai' })} />}
      />
      <div class="doc-grid" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(248px, 1fr))' }}>
        {filterByProject(s.designSystems.value, projectScope.value).map((d) => {
          const colors = textsOf(d.colors);
          return (
            <button key={d.id} type="button" class="doc-card" data-card={`ds-${d.id}`} onClick={() => s.openWizard(3, { dsId: d.id, mode: 'library' })}>
              <span class="doc-card-marks">
                <span class="doc-logo" style={{ backgroundColor: colors[0] ?? 'var(--chip2)', color: colors[1] ?? 'var(--acc)' }}>
                  {textOf(d.logo)}
                </span>
                <span class="doc-row-text">
                  <span class="doc-card-title">{textOf(d.name)}</span>
                  <span class="doc-card-meta" style={monoText}>{textOf(d.fonts)}</span>
                </span>
              </span>
              <span class="doc-swatches">
                {colors.map((c, i) => (
                  <span key={i} class="doc-swatch" style={{ backgroundColor: c }} title={c} />
                ))}
              </span>
              <span class="doc-row-desc">{textOf(d.description)}</span>
              <span class="doc-card-marks">
                <SourceBadge source={textOf(d.source)} />
                <span class="doc-card-meta" style={monoText}>{`${countOf(d.usedBy)} uses`}</span>
              </span>
            </button>
          );
        })}
      </div>
    </>
  );
}

export function DocumentsSurface() {
  const s = useMemo(createStudio, []);
  useLayoutEffect(() => {
    void s.start();
    return () => s.stop();
  }, [s]);
  const route = currentRoute.value;
  useLayoutEffect(() => s.followRoute(), [s, route]);
  const room = useSurfaceRoom([{ id: 'rail', side: 'start', width: RAIL_WIDTH }]);

  const view = s.view.value;
  const doc = s.openDoc.value;
  const fullBleed = view === 'viewer' && doc;
  return (
    <div class="doc-root" data-surface="Documents">
      <RoomPane room={room} id="rail">
        <Rail s={s} />
      </RoomPane>
      <main class={`doc-main doc-noscroll${fullBleed ? ' is-viewer' : ''}`} data-view={view} {...room.main}>
        {room.canOpen('start') && (
          <div class="doc-mainbar">
            <RoomToggle room={room} label="Collections" />
          </div>
        )}
        {view === 'library' && <LibraryView s={s} />}
        {view === 'standards' && <StandardsView s={s} />}
        {view === 'templates' && <TemplatesView s={s} />}
        {view === 'briefs' && <BriefsView s={s} />}
        {view === 'designsystems' && <DesignSystemsView s={s} />}
        {view === 'wizard' && s.seeded.value && (
          <DocumentWizard
            key={s.wizardKey.value}
            startStage={s.startStage.value}
            preselect={s.preselect.value}
            onExit={s.exitWizard}
            onOpenDoc={s.openDocument}
            onToast={toast}
          />
        )}
        {view === 'viewer' && (doc ? <DocumentExportView doc={doc} onBack={s.backFromViewer} onToast={toast} /> : <LibraryView s={s} />)}
      </main>
    </div>
  );
}
