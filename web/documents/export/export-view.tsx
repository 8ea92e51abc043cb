// One built document shown in a chosen format, and exported in it. The view
// only reads the record; switching formats changes the preview alone, and
// nothing is made until "Export" is pressed.

import { useMemo, useState } from 'preact/hooks';
import { renderMarkdown } from '../../foundation/markdown';
import { KindBadge, StudioIcon } from '../kit';
import type { DocumentRecord } from '../registry';
import {
  bylineText,
  EXPORT_FORMATS,
  initialFormat,
  markdownText,
  pageCount,
  pageKicker,
  readExportDoc,
  sectionHeading,
  type ExportDoc,
  type ExportFormat,
} from './export-text';
import { runExport } from './run-export';
import { SAMPLE_COLUMNS, SAMPLE_ROWS, SHEET_NAME, SHEET_TABS } from './sample-sheet';

export interface DocumentExportViewProps {
  doc: DocumentRecord;
  onBack: () => void;
  onToast: (message: string) => void;
}

function DocPage({ d, footer }: { d: ExportDoc; footer: boolean }) {
  return (
    <div class="doc-ex-page">
      <div class="doc-ex-kicker">{pageKicker(d)}</div>
      <h1 class="doc-ex-title">{d.title}</h1>
      <div class="doc-ex-byline">{bylineText(d)}</div>
      {d.sections.map((s, i) => (
        <section key={i}>
          <h2 class="doc-ex-heading">{sectionHeading(i, s.title)}</h2>
          <div class="doc-ex-body">{s.body}</div>
        </section>
      ))}
      {footer && <div class="doc-ex-footer">Page 1 of {pageCount(d)}</div>}
    </div>
  );
}

function SlidePreview({ d }: { d: ExportDoc }) {
  const first = d.sections[0];
  return (
    <div class="doc-ex-deck">
      <div class="doc-ex-slide">
        <div class="doc-ex-orb" />
        <div>
          <div class="doc-ex-slide-kicker">{first ? first.title : d.title}</div>
          <div class="doc-ex-slide-body">{first ? first.body : d.title}</div>
        </div>
      </div>
      <div class="doc-ex-thumbs">
        {[0, 1, 2, 3].map((i) => (
          <div key={i} class="doc-ex-thumb" style={{ opacity: i === 0 ? 1 : 0.62 }}>
            <div class="doc-ex-orb doc-ex-orb-small" />
          </div>
        ))}
      </div>
    </div>
  );
}

function SheetPreview() {
  const last = SAMPLE_ROWS.length - 1;
  return (
    <div class="doc-ex-sheet">
      <div class="doc-ex-grid" role="table">
        <div class="doc-ex-cell doc-ex-label" role="columnheader" />
        {SAMPLE_COLUMNS.map((c) => (
          <div key={c} class="doc-ex-cell doc-ex-label" role="columnheader">{c}</div>
        ))}
        {SAMPLE_ROWS.map((row, r) => [
          <div key={`n${r}`} class="doc-ex-cell doc-ex-label" role="rowheader">{r + 1}</div>,
          ...row.map((value, c) => {
            const cls = ['doc-ex-cell'];
            if (r === 0 || r === last) cls.push('doc-ex-strong');
            if (c >= 1) cls.push('doc-ex-num');
            if (c === 3 && r > 0 && r < last) cls.push('doc-ex-up');
            return <div key={`${r}-${c}`} class={cls.join(' ')} role="cell">{value}</div>;
          }),
        ])}
      </div>
      <div class="doc-ex-tabs">
        {SHEET_TABS.map((t) => (
          <span key={t} class={t === SHEET_NAME ? 'doc-ex-tab is-on' : 'doc-ex-tab'}>{t}</span>
        ))}
      </div>
    </div>
  );
}

function Preview({ d, format }: { d: ExportDoc; format: ExportFormat }) {
  switch (format) {
    case 'md':
      // The one sanitiser renders the markdown; bodies are the record's text.
      return <div class="doc-md" dangerouslySetInnerHTML={{ __html: renderMarkdown(markdownText(d)) }} />;
    case 'docx':
      return <DocPage d={d} footer={false} />;
    case 'pdf':
      return <DocPage d={d} footer />;
    case 'pptx':
      return <SlidePreview d={d} />;
    case 'xlsx':
      return <SheetPreview />;
  }
}

export function DocumentExportView({ doc, onBack, onToast }: DocumentExportViewProps) {
  const d = useMemo(() => readExportDoc(doc), [doc]);
  const [format, setFormat] = useState<ExportFormat>(() => initialFormat(d.kind));
  const [busy, setBusy] = useState(false);

  const exportNow = () => {
    if (busy) return;
    setBusy(true);
    // The print window is opened before the first wait, while the press still counts as the user's.
    void runExport(doc, format).then((message) => {
      setBusy(false);
      onToast(message);
    });
  };

  return (
    <div class="doc-ex">
      <div class="doc-ex-head">
        <button type="button" class="doc-ex-back" onClick={onBack}>
          <span class="doc-ex-back-icon"><StudioIcon name="arrow" size={14} /></span>
          Library
        </button>
        <span class="doc-ex-divider" />
        <span class="doc-ex-name" title={d.title}>{d.title}</span>
        <KindBadge kind={d.kind} />
        <span class="doc-ex-gap" />
        <span class="doc-ex-meta">{`${d.standardName} · ${d.size}`}</span>
        <button type="button" class="doc-ex-export" onClick={exportNow} disabled={busy}>
          <StudioIcon name="download" size={14} />
          Export
        </button>
      </div>
      <div class="doc-ex-formats">
        <span class="doc-ex-formats-label">Format</span>
        <div class="doc-ex-seg" role="group" aria-label="Format">
          {EXPORT_FORMATS.map((f) => (
            <button key={f} type="button" class={f === format ? 'is-on' : ''} aria-pressed={f === format} onClick={() => setFormat(f)}>
              {f.toUpperCase()}
            </button>
          ))}
        </div>
      </div>
      <div class="doc-noscroll doc-ex-preview" data-format={format}>
        <Preview d={d} format={format} />
      </div>
    </div>
  );
}
