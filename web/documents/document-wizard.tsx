// The five-step document builder: header, step bar, the step's heading, the
// mode picker, the step's body and the footer. Its state is made when it
// opens (wizard-state.ts) and dropped when it closes.

import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useMemo } from 'preact/hooks';
import { EXCHANGE_HOST } from '../foundation/service-config';
import { projectScope, scopeLabel } from '../foundation/work-scope';
import { tokenSavings } from './assembly';
import { AssistantPanel } from './assistant-panel';
import { DesignSystemCard, monoText, OutlineList, SourceBadge, StudioIcon, TemplateThumb } from './kit';
import type { DesignSystemRecord, ExchangeItem, ResearchBrief, StandardRecord, TemplateRecord } from './registry';
import { filterByProject } from './registry';
import { createWizard, type Wizard, type WizardProps } from './wizard-state';
import { countOf, LAST_STEP, MODE_CHIP, STEPS, textOf, textsOf, type StepKey, type StepMode } from './wizard-model';

export type { WizardProps } from './wizard-state';

const GRID_MIN: Record<StepKey, number> = { std: 224, tpl: 186, brief: 0, ds: 244 };

function Check() {
  return (
    <span class="doc-wz-check">
      <StudioIcon name="check" size={12} />
    </span>
  );
}

function Card({ on, onClick, children, label }: { on?: boolean; onClick: () => void; children: ComponentChildren; label: string }) {
  return (
    <button type="button" class={`doc-wz-card${on ? ' is-on' : ''}`} aria-pressed={on} aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}

function Grid({ k, children }: { k: StepKey; children: ComponentChildren }) {
  if (k === 'brief') return <div class="doc-wz-rows">{children}</div>;
  return (
    <div class="doc-wz-grid" style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${GRID_MIN[k]}px, 1fr))` }}>
      {children}
    </div>
  );
}

function LogoTile({ colors, logo }: { colors: unknown; logo: unknown }) {
  const c = textsOf(colors);
  return (
    <span class="doc-wz-logo" style={{ backgroundColor: c[0] ?? 'var(--chip2)', color: c[1] ?? 'var(--acc)' }}>
      {textOf(logo)}
    </span>
  );
}

function Swatches({ colors }: { colors: unknown }) {
  return (
    <span class="doc-wz-swatches">
      {textsOf(colors).map((c, i) => (
        <span key={i} class="doc-wz-swatch" style={{ backgroundColor: c }} title={c} />
      ))}
    </span>
  );
}

// ---------------------------------------------------------------------------
// Library mode

function LibraryBody({ w, k }: { w: Wizard; k: StepKey }) {
  const scope = projectScope.value;
  const sel = w.selected[k].value;
  const choose = (id: string) => (w.selected[k].value = id);
  if (k === 'std') {
    const list = filterByProject(w.lists.std.value, scope);
    const chosen = w.standard.value;
    return (
      <>
        <Grid k="std">
          {list.map((s: StandardRecord) => (
            <Card key={s.id} on={s.id === sel} onClick={() => choose(s.id)} label={textOf(s.name)}>
              <span class="doc-wz-cardtop">
                <StudioIcon name="book" size={15} color="var(--acc)" />
                <span class="doc-wz-name">{textOf(s.name)}</span>
                {s.id === sel && <Check />}
              </span>
              <span class="doc-wz-desc">{textOf(s.description)}</span>
              <span class="doc-wz-meta">
                <SourceBadge source={textOf(s.source)} />
                <span style={monoText}>{`${countOf(s.sections)} sections · ${countOf(s.usedBy)} uses`}</span>
              </span>
            </Card>
          ))}
        </Grid>
        {chosen && (
          <div class="doc-wz-under">
            <div class="doc-wz-caption">STRUCTURE PREVIEW</div>
            <OutlineList items={textsOf(chosen.outline)} />
          </div>
        )}
      </>
    );
  }
  if (k === 'tpl') {
    const list = filterByProject(w.lists.tpl.value, scope);
    return (
      <>
        <Grid k="tpl">
          {list.map((t: TemplateRecord) => (
            <Card key={t.id} on={t.id === sel} onClick={() => choose(t.id)} label={textOf(t.name)}>
              <span class="doc-wz-thumb" style={{ height: '116px' }}>
                <TemplateThumb variant={textOf(t.previewVariant)} />
              </span>
              <span class="doc-wz-cardtop">
                <span class="doc-wz-name">{textOf(t.name)}</span>
                {t.id === sel && <Check />}
              </span>
              <span class="doc-wz-meta">
                <SourceBadge source={textOf(t.source)} />
                <span style={monoText}>{textOf(t.targetFormats)}</span>
              </span>
            </Card>
          ))}
        </Grid>
        <div class="doc-wz-note">
          <StudioIcon name="spark" size={13} color="var(--acc)" />
          Each template preview is a sample of the document it produces.
        </div>
      </>
    );
  }
  if (k === 'brief') {
    const list = filterByProject(w.lists.brief.value, scope);
    return (
      <Grid k="brief">
        {list.map((b: ResearchBrief) => (
          <Card key={b.id} on={b.id === sel} onClick={() => choose(b.id)} label={textOf(b.topic)}>
            <span class="doc-wz-cardtop">
              <StudioIcon name="beaker" size={15} color="var(--acc)" />
              <span class="doc-wz-name">{textOf(b.topic)}</span>
              <SourceBadge source={textOf(b.source)} />
              <span class="doc-wz-gap" />
              <span class="doc-wz-meta" style={monoText}>{`${countOf(b.sourceCount)} sources · ${textOf(b.freshness)}`}</span>
              {b.id === sel && <Check />}
            </span>
            {b.id === sel && (
              <ul class="doc-wz-findings">
                {textsOf(b.findings).map((f, i) => (
                  <li key={i}>{f}</li>
                ))}
              </ul>
            )}
          </Card>
        ))}
      </Grid>
    );
  }
  const list = filterByProject(w.lists.ds.value, scope);
  const chosen = w.designSystem.value;
  return (
    <>
      <Grid k="ds">
        {list.map((d: DesignSystemRecord) => (
          <Card key={d.id} on={d.id === sel} onClick={() => choose(d.id)} label={textOf(d.name)}>
            <span class="doc-wz-cardtop">
              <LogoTile colors={d.colors} logo={d.logo} />
              <span class="doc-wz-name">{textOf(d.name)}</span>
              {d.id === sel && <Check />}
            </span>
            <Swatches colors={d.colors} />
            <span class="doc-wz-fonts" style={monoText}>{textOf(d.fonts)}</span>
            <span class="doc-wz-desc">{textOf(d.description)}</span>
            <span class="doc-wz-meta">
              <SourceBadge source={textOf(d.source)} />
              <span style={monoText}>{`${countOf(d.usedBy)} uses`}</span>
            </span>
          </Card>
        ))}
      </Grid>
      {chosen && (
        <div class="doc-wz-under">
          <div class="doc-wz-caption">BRAND &amp; GRAPHICS STANDARD</div>
          <DesignSystemCard ds={chosen} />
        </div>
      )}
    </>
  );
}

// ---------------------------------------------------------------------------
// Exchange mode

function Price({ price }: { price: unknown }) {
  const text = textOf(price);
  return <span class={`doc-wz-price${text === 'Free' ? ' is-free' : ''}`}>{text}</span>;
}

function Action({ price }: { price: unknown }) {
  const free = textOf(price) === 'Free';
  return (
    <span class="doc-wz-action">
      {free && <StudioIcon name="download" size={12} />}
      {free ? 'Get' : 'Buy'}
    </span>
  );
}

function ExchangeBody({ w, k }: { w: Wizard; k: StepKey }) {
  const install = w.installs[k];
  return (
    <Grid k={k}>
      {w.exchange[k].value.map((x: ExchangeItem) => {
        const name = textOf(x.name);
        const by = `${textOf(x.author)} · ${textOf(x.installs)}`;
        return (
          <Card key={x.id} onClick={() => void install(x)} label={name}>
            {k === 'tpl' && (
              <span class="doc-wz-thumb" style={{ height: '116px' }}>
                <TemplateThumb variant={textOf(x.previewVariant) || 'doc'} />
              </span>
            )}
            <span class="doc-wz-cardtop">
              {k === 'std' && <StudioIcon name="book" size={15} color="var(--acc)" />}
              {k === 'brief' && <StudioIcon name="beaker" size={15} color="var(--acc)" />}
              {k === 'ds' && <LogoTile colors={x.colors} logo={x.logo} />}
              <span class="doc-wz-name">{name}</span>
              {k === 'brief' && <span class="doc-wz-meta" style={monoText}>{`${countOf(x.sourceCount)} sources · ${textOf(x.author)}`}</span>}
              <span class="doc-wz-gap" />
              <Price price={x.price} />
            </span>
            {k === 'ds' && <Swatches colors={x.colors} />}
            {k === 'ds' && <span class="doc-wz-fonts" style={monoText}>{textOf(x.fonts)}</span>}
            {(k === 'std' || k === 'ds') && <span class="doc-wz-desc">{textOf(x.description)}</span>}
            <span class="doc-wz-meta">
              {k !== 'brief' && <span style={monoText}>{k === 'std' ? `${textOf(x.author)} · ${textOf(x.installs)} installs` : by}</span>}
              <span class="doc-wz-gap" />
              <Action price={x.price} />
            </span>
          </Card>
        );
      })}
    </Grid>
  );
}

// ---------------------------------------------------------------------------
// The frame

function ModePicker({ w, k }: { w: Wizard; k: StepKey }) {
  const noun = STEPS[w.step.value].noun;
  const cards: [StepMode, string, string, string][] = [
    ['library', 'book', 'Your library', `Reuse a ${noun} you already own.`],
    ['exchange', 'store', 'Exchange', `Search & purchase from ${EXCHANGE_HOST}.`],
    ['ai', 'spark', 'Generate with AI', 'Prompt Lyrvan to research and build a new one.'],
  ];
  const current = w.mode[k].value;
  return (
    <div class="doc-wz-modes" role="group" aria-label="Mode">
      {cards.map(([m, icon, title, line]) => (
        <button key={m} type="button" class={`doc-wz-mode${current === m ? ' is-on' : ''}`} aria-pressed={current === m} onClick={() => void w.setMode(k, m)}>
          <span class="doc-wz-cardtop">
            <StudioIcon name={icon} size={16} color="var(--acc)" />
            <span class="doc-wz-name">{title}</span>
            {current === m && <Check />}
          </span>
          <span class="doc-wz-desc">{line}</span>
        </button>
      ))}
    </div>
  );
}

function StepBar({ w }: { w: Wizard }) {
  const at = w.step.value;
  return (
    <ol class="doc-wz-steps">
      {STEPS.map((s, i) => (
        <li key={i} class={`doc-wz-step${i < at ? ' is-done' : i === at ? ' is-now' : ''}`}>
          <button type="button" class="doc-wz-marker" aria-label={s.label} aria-current={i === at ? 'step' : undefined} onClick={() => i <= at && w.goToStep(i)}>
            {i < at ? <StudioIcon name="check" size={13} /> : i + 1}
          </button>
          <span class="doc-wz-steplabel">{s.label}</span>
        </li>
      ))}
    </ol>
  );
}

function Row({ icon, label, value, mode }: { icon: string; label: string; value: string; mode?: StepMode }) {
  return (
    <div class="doc-wz-ready-row">
      <span class="doc-wz-tile">
        <StudioIcon name={icon} size={15} color="var(--acc)" />
      </span>
      <span class="doc-wz-ready-text">
        <span class="doc-wz-ready-label">{label}</span>
        <span class="doc-wz-ready-value">{value}</span>
      </span>
      {mode && <span class={`doc-wz-chip${mode === 'ai' ? ' is-ai' : ''}`}>{MODE_CHIP[mode]}</span>}
    </div>
  );
}

function CreateStep({ w }: { w: Wizard }) {
  const m = (k: StepKey) => w.mode[k].value;
  const research = m('brief') === 'ai' ? 'AI-researched live' : textOf(w.brief.value?.topic) || '—';
  const done = w.created.value;
  return (
    <div class="doc-wz-create">
      <div class="doc-wz-ready">
        <div class="doc-wz-ready-title">Ready to assemble</div>
        <Row icon="book" label="Standard" value={textOf(w.standard.value?.name) || '—'} mode={m('std')} />
        <Row icon="layout" label="Template" value={textOf(w.template.value?.name) || '—'} mode={m('tpl')} />
        <Row icon="beaker" label="Research" value={research} mode={m('brief')} />
        <Row icon="palette" label="Design system" value={textOf(w.designSystem.value?.name) || '—'} mode={m('ds')} />
        <Row icon="projects" label="Project" value={scopeLabel()} />
      </div>
      <div class="doc-wz-banner">
        <StudioIcon name="spark" size={15} />
        <span class="doc-wz-gapped">Reusing standards and templates limits AI to research and assembly.</span>
        <span class="doc-wz-saving">{`−${tokenSavings(w.reuseCount.value).toLocaleString()} tokens`}</span>
      </div>
      {w.creating.value && (
        <div class="doc-wz-progress" role="status">
          <div class="doc-scan">
            <div />
          </div>
          <span>Assembling from standard + template + research…</span>
        </div>
      )}
      {done && (
        <div class="doc-wz-done" role="status">
          <StudioIcon name="saved" size={22} color={done.saved ? 'var(--acc)' : 'var(--faint)'} />
          <span>
            <b>Document created</b>
            <br />
            <span class="doc-wz-done-line">{done.saved ? `Saved to your library in ${done.label}.` : 'Not saved to your library.'}</span>
          </span>
        </div>
      )}
    </div>
  );
}

function Footer({ w }: { w: Wizard }) {
  const at = w.step.value;
  let main;
  if (at < LAST_STEP) {
    main = (
      <button type="button" class="doc-btn is-primary" onClick={() => w.goToStep(at + 1)}>
        Continue
      </button>
    );
  } else if (w.created.value) {
    const doc = w.created.value.doc;
    main = (
      <button type="button" class="doc-btn is-primary" onClick={() => w.props.onOpenDoc(doc)}>
        Open in viewer
      </button>
    );
  } else if (w.creating.value) {
    main = (
      <button type="button" class="doc-btn is-primary" disabled>
        Creating…
      </button>
    );
  } else {
    main = (
      <button type="button" class="doc-btn is-primary" onClick={() => void w.createDocument()}>
        Create document
      </button>
    );
  }
  return (
    <div class="doc-wz-foot">
      <button type="button" class={`doc-btn${at === 0 ? ' is-dim' : ''}`} aria-disabled={at === 0} onClick={() => at > 0 && w.goToStep(at - 1)}>
        Back
      </button>
      <span class="doc-wz-stepof">{`Step ${at + 1} of 5`}</span>
      {main}
    </div>
  );
}

export function DocumentWizard(props: WizardProps) {
  // Taken once: properties that change while the wizard stays open are not followed.
  const w = useMemo(() => createWizard(props), []);
  useLayoutEffect(() => {
    void w.load();
    return () => w.close();
  }, [w]);
  const at = w.step.value;
  const info = STEPS[at];
  const k = info.key;
  const scoped = !!projectScope.value;
  return (
    <div class="doc-wz" data-step={at}>
      <div class="doc-wz-head">
        <button type="button" class="doc-wz-back" onClick={() => w.props.onExit()}>
          <span class="doc-ex-back-icon">
            <StudioIcon name="arrow" size={14} />
          </span>
          Library
        </button>
        <span class="doc-wz-gap" />
        <span class="doc-wz-pill">
          <span class={`doc-wz-square${scoped ? ' is-on' : ''}`} />
          {`Building in ${scopeLabel()}`}
        </span>
      </div>
      <StepBar w={w} />
      <h2 class="doc-wz-heading">{info.heading}</h2>
      <p class="doc-wz-description">{info.description}</p>
      {k && <ModePicker w={w} k={k} />}
      <div class="doc-wz-body" data-mode={k ? w.mode[k].value : 'create'}>
        {k && w.mode[k].value === 'library' && <LibraryBody w={w} k={k} />}
        {k && w.mode[k].value === 'exchange' && <ExchangeBody w={w} k={k} />}
        {k && w.mode[k].value === 'ai' && <AssistantPanel ai={w.ai} k={k} />}
        {!k && <CreateStep w={w} />}
      </div>
      <Footer w={w} />
    </div>
  );
}
