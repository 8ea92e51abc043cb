// The Summary and Action items tabs of the meeting view. They show what the
// view holds and hand every action back to it; all service text is text.

import { Icon } from '../foundation/icons';
import { summaryTemplates, takeawayTone, type SummaryView } from './meeting-summary';

function Spinner({ text }: { text: string }) {
  return (
    <div class="mv-loading">
      <span class="w3-spin" /> {text}
    </div>
  );
}

function TemplateChips({ template, onTemplate, small }: { template: string; onTemplate: (id: string) => void; small?: boolean }) {
  return (
    <div class="mv-templates" role="group" aria-label="Summary template">
      {summaryTemplates.map((t) => (
        <button
          key={t.id}
          type="button"
          class={`w3-chip${small ? ' mv-chip--sm' : ''}${t.id === template ? ' is-on' : ''}`}
          aria-pressed={t.id === template}
          onClick={() => onTemplate(t.id)}
        >
          {t.label}
        </button>
      ))}
    </div>
  );
}

function Section({ icon, title, children, extra }: { icon: string; title: string; children: preact.ComponentChildren; extra?: preact.ComponentChildren }) {
  return (
    <section class="mv-section">
      <div class="mv-section-head">
        <h3>
          <Icon name={icon} size={15} /> {title}
        </h3>
        {extra}
      </div>
      {children}
    </section>
  );
}

function ItemMeta({ assignee, due }: { assignee: string; due: string }) {
  if (!assignee && !due) return null;
  return (
    <span class="mv-itemmeta">
      {assignee && <span class="mv-pill">{assignee}</span>}
      {due && (
        <span class="mv-due">
          <Icon name="calendar" size={12} /> {due}
        </span>
      )}
    </span>
  );
}

export interface SummaryPaneProps {
  summary: SummaryView | null;
  summarizing: boolean;
  template: string;
  onTemplate: (id: string) => void;
  onSummarize: () => void;
  onJump: (text: string) => void;
  onOpenActions: () => void;
}

export function SummaryPane({ summary, summarizing, template, onTemplate, onSummarize, onJump, onOpenActions }: SummaryPaneProps) {
  if (summarizing) return <Spinner text="Writing the summary with your selected model…" />;
  if (!summary) {
    return (
      <div class="mv-empty">
        <Icon name="sparkles" size={30} />
        <h3>No summary yet</h3>
        <p>Generate a structured summary of this meeting (overview, outline, takeaways, decisions and action items) with your organization's selected model.</p>
        <TemplateChips template={template} onTemplate={onTemplate} />
        <button type="button" class="w3-btn w3-btn--primary" onClick={onSummarize}>
          <Icon name="sparkles" size={14} /> Generate summary
        </button>
      </div>
    );
  }
  return (
    <div class="mv-summary">
      <div class="mv-sum-head">
        <h2 class="mv-sum-title">{summary.title || 'Summary'}</h2>
        <div class="mv-regen">
          <TemplateChips template={template} onTemplate={onTemplate} small />
          <button type="button" class="w3-btn w3-btn--sm" title="Rewrite with the selected template + model" onClick={onSummarize}>
            <Icon name="sparkles" size={13} /> Regenerate
          </button>
        </div>
      </div>
      {summary.overview && <p class="mv-overview">{summary.overview}</p>}
      {summary.outline.length > 0 && (
        <Section icon="list" title="Outline">
          <ol class="mv-outline">
            {summary.outline.map((e, i) => (
              <li key={i}>
                <button
                  type="button"
                  class="mv-outline-item"
                  title={e.ref ? 'Jump to this moment in the transcript' : 'Jump to the transcript'}
                  onClick={() => onJump(e.ref || e.t)}
                >
                  <span class="mv-outline-n">{i + 1}</span>
                  <span class="mv-outline-t">{e.t}</span>
                  {e.detail && <span class="mv-outline-d">{e.detail}</span>}
                  <Icon name="arrow" size={13} />
                </button>
              </li>
            ))}
          </ol>
        </Section>
      )}
      {summary.takeaways.length > 0 && (
        <Section icon="zap" title="Takeaways">
          <div class="mv-takes">
            {summary.takeaways.map((t, i) => (
              <div key={i} class={`mv-take mv-take--${takeawayTone(t.kind)}`}>
                {t.kind && <span class="mv-take-kind">{t.kind}</span>}
                {t.text}
              </div>
            ))}
          </div>
        </Section>
      )}
      {summary.action_items.length > 0 && (
        <Section
          icon="check-circle"
          title="Action items"
          extra={
            <button type="button" class="mv-link" onClick={onOpenActions}>
              Open <Icon name="arrow" size={12} />
            </button>
          }
        >
          <ul class="mv-list">
            {summary.action_items.map((a, i) => (
              <li key={i}>
                {a.text} <ItemMeta assignee={a.assignee} due={a.due} />
              </li>
            ))}
          </ul>
          <button type="button" class="w3-btn" onClick={onOpenActions}>
            <Icon name="target" size={14} /> Add these to the Plan
          </button>
        </Section>
      )}
      {summary.keywords.length > 0 && (
        <Section icon="grid" title="Keywords">
          <div class="mv-keywords">
            {summary.keywords.map((k, i) => (
              <span key={i} class="w3-chip mv-chip--sm">
                {k}
              </span>
            ))}
          </div>
        </Section>
      )}
      {summary.decisions.length > 0 && (
        <Section icon="check" title="Decisions">
          <ul class="mv-list">
            {summary.decisions.map((d, i) => (
              <li key={i}>{d}</li>
            ))}
          </ul>
        </Section>
      )}
      {summary.risks.length > 0 && (
        <Section icon="alert" title="Risks">
          <ul class="mv-list">
            {summary.risks.map((r, i) => (
              <li key={i}>{r}</li>
            ))}
          </ul>
        </Section>
      )}
    </div>
  );
}

export interface ActionItemsPaneProps {
  summary: SummaryView | null;
  summarizing: boolean;
  added: readonly boolean[];
  addingIndex: number | null;
  addingAll: boolean;
  onSummarize: () => void;
  onAdd: (index: number) => void;
  onAddAll: () => void;
  onViewPlan: () => void;
}

export function ActionItemsPane(p: ActionItemsPaneProps) {
  if (p.summarizing) return <Spinner text="Extracting action items with your selected model…" />;
  if (!p.summary) {
    return (
      <div class="mv-empty">
        <Icon name="check-circle" size={30} />
        <h3>No action items yet</h3>
        <p>Generate the summary to pull out every action item, then add each one to the Plan.</p>
        <button type="button" class="w3-btn w3-btn--primary" onClick={p.onSummarize}>
          <Icon name="sparkles" size={14} /> Generate summary
        </button>
      </div>
    );
  }
  const items = p.summary.action_items;
  if (!items.length) {
    return (
      <div class="mv-empty">
        <Icon name="check-circle" size={30} />
        <h3>No action items in this meeting</h3>
        <p>The summary didn't surface any tasks. Regenerate from the Summary tab if that looks wrong.</p>
      </div>
    );
  }
  const pending = items.filter((_, i) => !p.added[i]).length;
  return (
    <div class="mv-actions">
      <div class="mv-actions-top">
        <span class="mv-actions-count">
          {items.length} action item{items.length === 1 ? '' : 's'}
          {pending === 0 && (
            <span class="mv-allin">
              <Icon name="check" size={13} /> all in Plan
            </span>
          )}
        </span>
        <span class="w3-spacer" />
        <button type="button" class="w3-btn w3-btn--primary" disabled={pending === 0 || p.addingAll} onClick={p.onAddAll}>
          {p.addingAll ? (
            <>
              <span class="w3-spin" /> Adding…
            </>
          ) : (
            <>
              <Icon name="plus" size={14} /> Add all{pending > 0 && pending < items.length ? ` (${pending})` : ''}
            </>
          )}
        </button>
        <button type="button" class="w3-btn" onClick={p.onViewPlan}>
          <Icon name="target" size={14} /> View in Plan
        </button>
      </div>
      {items.map((a, i) => {
        const added = !!p.added[i];
        return (
          <div key={i} class={`mv-actionrow${added ? ' is-added' : ''}`}>
            <Icon name={added ? 'check-circle' : 'target'} size={16} />
            <div class="mv-actionbody">
              <div class="mv-actiontext">{a.text}</div>
              <ItemMeta assignee={a.assignee} due={a.due} />
            </div>
            {added ? (
              <span class="mv-addedtag">
                <Icon name="check" size={12} /> Added
              </span>
            ) : (
              <button type="button" class="w3-btn w3-btn--sm" disabled={p.addingIndex === i} onClick={() => p.onAdd(i)}>
                {p.addingIndex === i ? <span class="w3-spin" /> : <Icon name="plus" size={13} />} Add to Plan
              </button>
            )}
          </div>
        );
      })}
    </div>
  );
}
