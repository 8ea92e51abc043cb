// A saved research brief, rendered from its record or shown as its markdown
// text, with its hand-off to the document builder and its export.

import { originStyle, type BriefSegment, type ResearchBrief } from './briefs';
import { ResearchIcon } from './research-icons';
import { briefText, type Research } from './research-state';

function Segments({ body }: { body: readonly BriefSegment[] }) {
  return (
    <p class="rs-section-body">
      {body.map((s, i) =>
        typeof s === 'string' ? (
          s
        ) : (
          <button key={i} type="button" class="rs-cite" title={`Source ${s.cite}`}>
            {s.cite}
          </button>
        ),
      )}
    </p>
  );
}

function Rendered({ b }: { b: ResearchBrief }) {
  return (
    <article class="rs-brief-doc">
      <div class="rs-eyebrow">
        <ResearchIcon name="beaker" size={12} />
        {' Research brief'}
      </div>
      <h1 class="rs-brief-title">{b.title}</h1>
      {b.question && (
        <blockquote class="rs-brief-question">
          <ResearchIcon name="quote" size={16} />
          <span>{b.question}</span>
        </blockquote>
      )}
      <div class="rs-brief-meta">
        {`${b.date} · fresh: ${b.freshness} · ${b.sources.length} sources · ${b.tokens} · ${b.author}`}
      </div>
      <h2>Executive summary</h2>
      <p>{b.summary}</p>
      {b.findings.length > 0 && (
        <>
          <h2>Key findings</h2>
          <ul class="rs-findings">
            {b.findings.map((f, i) => (
              <li key={i}>
                <ResearchIcon name="check" size={14} />
                <span>{f}</span>
              </li>
            ))}
          </ul>
        </>
      )}
      {b.sections.map((s, i) => (
        <section key={i}>
          <h2>{s.h}</h2>
          <Segments body={s.body} />
        </section>
      ))}
      {b.scope.length > 0 && (
        <>
          <h2>Source scope used</h2>
          <div class="rs-chips">
            {b.scope.map((id) => {
              const o = originStyle(id);
              return (
                <span key={id} class="rs-chip" style={{ color: o.color }}>
                  <ResearchIcon name={o.icon} size={12} />
                  {o.label}
                </span>
              );
            })}
          </div>
        </>
      )}
      {b.sources.length > 0 && (
        <>
          <h2>Sources</h2>
          <ol class="rs-brief-sources">
            {b.sources.map((s) => (
              <li key={s.n} class="rs-brief-source">
                <span class="rs-src-n">{`[${s.n}]`}</span>
                <span class="rs-src-body">
                  <span class="rs-src-title">{s.title}</span>
                  <span class="rs-src-meta">{s.meta}</span>
                </span>
                <span class="rs-badge" style={{ color: originStyle(s.origin).color }}>
                  <ResearchIcon name={originStyle(s.origin).icon} size={12} />
                  {originStyle(s.origin).label}
                </span>
              </li>
            ))}
          </ol>
        </>
      )}
    </article>
  );
}

export function BriefView({ r }: { r: Research }) {
  const b = r.shownBrief.value;
  if (!b) {
    return (
      <div class="rs-view rs-brief-missing">
        <h1 class="rs-title">Brief not found</h1>
        <button type="button" class="rs-btn" onClick={r.toLibrary}>
          {' Back to library'}
        </button>
      </div>
    );
  }
  const fmt = r.briefFmt.value;
  return (
    <div class="rs-brief">
      <header class="rs-brief-head">
        <button type="button" class="rs-back" onClick={r.toLibrary}>
          {' Library'}
        </button>
        <span class="rs-brief-name" title={b.title}>
          {b.title}
        </span>
        <span class="rs-badge is-file">BRIEF.MD</span>
        <span class="rs-seg" role="group">
          <button type="button" class={fmt === 'rendered' ? 'is-on' : ''} aria-pressed={fmt === 'rendered'} onClick={() => r.setBriefFmt('rendered')}>
            Rendered
          </button>
          <button type="button" class={fmt === 'markdown' ? 'is-on' : ''} aria-pressed={fmt === 'markdown'} onClick={() => r.setBriefFmt('markdown')}>
            Markdown
          </button>
        </span>
        <span class="rs-spacer" />
        <button type="button" class="rs-btn" onClick={() => r.useInDoc(b.id)}>
          <ResearchIcon name="doc" size={13} />
          {' Use in a document'}
        </button>
        <button type="button" class="rs-btn" onClick={r.exportBrief}>
          <ResearchIcon name="download" size={13} />
          {' Export'}
        </button>
      </header>
      <div class="rs-brief-body plx-noscroll">
        {fmt === 'markdown' ? <pre class="rs-brief-md">{briefText(b, r.briefMdText.value)}</pre> : <Rendered b={b} />}
      </div>
    </div>
  );
}
