// The Reports surface: a live dashboard of the vault (sessions per period,
// notes, tasks, projects, risks by severity) above an AI report writer whose
// streamed markdown can be saved into the vault or printed alone.

import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import { openDocument } from '../foundation/open-requests';
import { printTarget } from '../foundation/print-target';
import { navigate } from '../foundation/routing';
import { StreamedMarkdown } from '../foundation/streamed-markdown';
import { useSurfaceRoom } from '../workspace/surface-room';
import { MemoryPage } from './memory-kit';
import {
  BAR_HEIGHT,
  BAR_LABEL_Y,
  CHART_WIDTH,
  LINE_HEIGHT,
  LINE_LABEL_Y,
  SEVERITY_COLOUR,
  TEMPLATES,
  WINDOWS,
  barChart,
  completion,
  lineChart,
  severityRows,
  total,
  windowOf,
  type Bucket,
} from './reports-model';
import {
  buckets,
  customText,
  generateReport,
  generating,
  loadDashboard,
  notes,
  projects,
  reportError,
  reportPresent,
  reportText,
  risks,
  saveReport,
  savedPath,
  scope,
  sessions,
  tasks,
  template,
  windowId,
} from './reports-state';

/** Where a figure shows before its answer arrives. */
const PENDING = '—';
/** The page's side padding. */
const PAGE_CHROME = 64;
/** How long the print marks stay at most when the engine never says it finished. */
const PRINT_FALLBACK_MS = 1000;

function WindowTabs() {
  return (
    <div class="w3-seg" role="tablist" aria-label="Window">
      {WINDOWS.map((w) => (
        <button key={w.id} type="button" role="tab" aria-selected={windowId.value === w.id} class={windowId.value === w.id ? 'is-on' : ''} onClick={() => (windowId.value = w.id)}>
          {w.label}
        </button>
      ))}
    </div>
  );
}

function BarChart({ data }: { data: Bucket[] }) {
  return (
    <svg class="w3-rep__chart" viewBox={`0 0 ${CHART_WIDTH} ${BAR_HEIGHT}`} preserveAspectRatio="none" role="img" aria-label="Sessions per period">
      {barChart(data).map((b, i) => (
        <g key={i}>
          <rect
            x={b.x}
            y={b.y}
            width={b.width}
            height={b.height}
            rx={3}
            fill={b.top ? 'var(--accent)' : 'var(--accent-soft)'}
            stroke={b.top ? 'none' : 'var(--accent-border)'}
          />
          {b.count > 0 && (
            <text x={b.x + b.width / 2} y={b.countY} text-anchor="middle" class="w3-rep__count">
              {b.count}
            </text>
          )}
          <text x={b.labelX} y={BAR_LABEL_Y} text-anchor="middle" class="w3-rep__label">
            {b.label}
          </text>
        </g>
      ))}
    </svg>
  );
}

function LineChart({ data }: { data: Bucket[] }) {
  const l = lineChart(data);
  return (
    <svg class="w3-rep__chart" viewBox={`0 0 ${CHART_WIDTH} ${LINE_HEIGHT}`} preserveAspectRatio="none" role="img" aria-label="Session trend line">
      <path d={l.area} fill="var(--accent-soft)" stroke="none" />
      <path d={l.line} fill="none" stroke="var(--accent)" stroke-width={2} stroke-linejoin="round" stroke-linecap="round" />
      {l.points.map((p, i) => (
        <g key={i}>
          <circle cx={p.x} cy={p.y} r={3} fill="var(--accent)" />
          <text x={p.x} y={LINE_LABEL_Y} text-anchor="middle" class="w3-rep__label">
            {p.label}
          </text>
        </g>
      ))}
    </svg>
  );
}

function Stat({ label, value, sub, accent = false }: { label: string; value: string; sub: string; accent?: boolean }) {
  return (
    <div class={`w3-card w3-rep__stat${accent ? ' is-accent' : ''}`}>
      <div class="w3-rep__statlabel">{label}</div>
      <div class="w3-rep__statvalue">{value}</div>
      <div class="w3-rep__statsub">{sub}</div>
    </div>
  );
}

function Dashboard() {
  const win = windowOf(windowId.value);
  const data = buckets.value;
  const sum = total(data);
  const t = tasks.value;
  const pct = t ? completion(t) : null;
  const sev = severityRows(risks.value);
  return (
    <>
      <section class="w3-card w3-rep__hero">
        <div class="w3-rep__herohead">
          <div>
            <div class="w3-rep__kicker">{`Sessions · ${win.phrase}`}</div>
            <div class="w3-rep__total">{sum}</div>
          </div>
          <span class={`w3-rep__pill${sum > 0 ? ' is-active' : ''}`}>{sum > 0 ? 'active' : 'quiet'}</span>
        </div>
        <BarChart data={data} />
      </section>
      <div class="w3-rep__stats">
        <Stat label="Notes" value={notes.value === null ? PENDING : String(notes.value)} sub="in your vault" />
        <Stat label="Tasks done" accent value={t ? String(t.done) : PENDING} sub={t ? `${t.open} still open` : ' '} />
        <Stat label="Sessions" value={String(sessions.value.length)} sub="all time" />
        <Stat label="Projects" value={String(projects.value.length)} sub="active" />
      </div>
      <div class="w3-rep__pair">
        {t && pct !== null && (
          <section class="w3-card w3-rep__done">
            <h2 class="w3-rep__cardtitle">Task completion</h2>
            <div class="w3-rep__pct">{`${pct}%`}</div>
            <div class="w3-rep__meter" role="meter" aria-label="Task completion" aria-valuemin={0} aria-valuemax={100} aria-valuenow={pct}>
              <div class="w3-rep__meterfill" style={{ width: `${pct}%` }} />
            </div>
            <div class="w3-rep__donecounts">
              <span>{`${t.done} done`}</span>
              <span>{`${t.open} open`}</span>
            </div>
          </section>
        )}
        <section class="w3-card w3-rep__trend">
          <h2 class="w3-rep__cardtitle">Session trend</h2>
          <div class="w3-muted">{win.phrase}</div>
          <LineChart data={data} />
        </section>
      </div>
      {sev && (
        <section class="w3-card w3-rep__risks">
          <header class="w3-rep__riskhead">
            <h2 class="w3-rep__cardtitle">Risks by severity</h2>
            <span class="tag">{`${sev.total} total`}</span>
          </header>
          {sev.rows.map((r) => (
            <div key={r.severity} class="w3-rep__sevrow" data-severity={r.severity}>
              <span class="w3-rep__sevname" style={{ color: SEVERITY_COLOUR[r.severity] }}>
                {r.severity}
              </span>
              <span class="w3-rep__sevtrack">
                <span class="w3-rep__sevbar" style={{ width: `${r.pct}%`, background: SEVERITY_COLOUR[r.severity] }} />
              </span>
              <span class="w3-rep__sevcount">{r.count}</span>
            </div>
          ))}
        </section>
      )}
    </>
  );
}

/**
 * The report's markdown: while it streams only its unfinished last block is
 * drawn again each frame; when it ends, what one render of the whole text gives.
 */
function ReportBody({ streaming, outRef }: { streaming: boolean; outRef: { current: HTMLDivElement | null } }) {
  const text = reportText.value;
  const body = useRef<HTMLDivElement>(null);
  const renderer = useRef<StreamedMarkdown | null>(null);
  useLayoutEffect(() => {
    const el = body.current;
    if (!el) return;
    if (!renderer.current || renderer.current.el !== el) renderer.current = new StreamedMarkdown(el);
    if (streaming) renderer.current.update(text);
    else renderer.current.finish(text);
  }, [text, streaming]);
  return (
    <div class="w3-rep__out" ref={outRef}>
      <div class="w3md w3-md" ref={body} />
    </div>
  );
}

function ReportCard() {
  const target = useRef<HTMLDivElement>(null);
  const busy = generating.value;
  const saved = savedPath.value;
  const present = reportPresent.value;
  return (
    <section class="w3-card w3-rep__ai">
      <h2 class="w3-rep__cardtitle">✦ AI report</h2>
      <div class="w3-sectionlabel">Scope</div>
      <div class="w3-mem__chips">
        <button type="button" class={`w3-chip${scope.value === '' ? ' is-on' : ''}`} aria-pressed={scope.value === ''} onClick={() => (scope.value = '')}>
          Whole vault
        </button>
        {projects.value.map((p) => {
          const key = String(p.id ?? p.name ?? '');
          if (!key) return null;
          return (
            <button key={key} type="button" class={`w3-chip${scope.value === key ? ' is-on' : ''}`} aria-pressed={scope.value === key} onClick={() => (scope.value = key)}>
              {String(p.name || p.id)}
            </button>
          );
        })}
      </div>
      <div class="w3-sectionlabel">Template</div>
      <div class="w3-tmpl">
        {TEMPLATES.map((tp) => (
          <button key={tp.id} type="button" class={`w3-tmpl__btn${template.value === tp.id ? ' is-on' : ''}`} aria-pressed={template.value === tp.id} onClick={() => (template.value = tp.id)}>
            {tp.label}
          </button>
        ))}
      </div>
      {template.value === 'custom' && (
        <textarea
          class="w3-input w3-rep__custom"
          rows={3}
          placeholder="Describe the report you want…"
          aria-label="Describe the report you want…"
          value={customText.value}
          onInput={(e) => (customText.value = (e.currentTarget as HTMLTextAreaElement).value)}
        />
      )}
      <button type="button" class="w3-btn w3-btn--primary w3-rep__go" disabled={busy} onClick={() => void generateReport()}>
        {busy ? 'Generating…' : 'Generate report'}
      </button>
      {reportError.value && (
        <div class="w3-rep__error" role="alert">
          {reportError.value}
        </div>
      )}
      {busy && !present ? (
        <div class="w3-rep__grounding" role="status">
          <span class="w3-spin" aria-hidden="true" /> Grounding on your vault…
        </div>
      ) : present ? (
        <ReportBody streaming={busy} outRef={target} />
      ) : null}
      {present && !busy && (
        <div class="w3-rep__actions">
          <button type="button" class="w3-btn" onClick={() => void saveReport()}>
            Save to vault
          </button>
          <button type="button" class="w3-btn" onClick={() => printTarget(target.current, { fallbackMs: PRINT_FALLBACK_MS })}>
            Print / Export
          </button>
        </div>
      )}
      {saved && (
        <div class="w3-rep__saved">
          <button type="button" class="w3-chip w3-rep__savedchip" onClick={() => openDocument(saved)}>
            {`▦ ${saved}`}
          </button>
          <span class="w3-muted">saved · </span>
          <button type="button" class="plx-linkbtn" onClick={() => navigate('/files')}>
            open in Files
          </button>
        </div>
      )}
    </section>
  );
}

export function ReportsSurface() {
  useEffect(() => loadDashboard(), []);
  const room = useSurfaceRoom([], { chrome: PAGE_CHROME });
  return (
    <MemoryPage class="w3-reports">
      <div class="w3-scroll w3-rep__scroll" {...room.main}>
        <header class="w3-mem__head w3-rep__head">
          <div>
            <h1 class="w3-mem__title">Reports</h1>
            <div class="w3-muted">Live stats grounded on your vault</div>
          </div>
          <div class="w3-spacer" />
          <WindowTabs />
        </header>
        <Dashboard />
        <ReportCard />
      </div>
    </MemoryPage>
  );
}
