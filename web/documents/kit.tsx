// The small pieces the studio's views share: its own line icons, the kind
// and source badges, the schematic thumbnail of a template or document, the
// card of a design system and the numbered outline of a standard. Every
// colour is a theme variable; colours that come from a record are only ever
// set as colours, so a stored value cannot load anything.

import type { JSX } from 'preact';
import { LineDrawing, type LineShape } from '../workspace/line-drawing';
import { outlineTitle } from './assembly';
import type { DesignSystemRecord } from './registry';

type Style = JSX.CSSProperties;

/** The studio's monospace text. */
export const monoText: Style = { fontFamily: 'var(--font-mono)' };

// ---------------------------------------------------------------------------
// Icons

const p = (d: string): LineShape => ['path', { d }];
const circle = (cx: number, cy: number, r: number): LineShape => ['circle', { cx, cy, r }];

const STUDIO_ICONS: Readonly<Record<string, readonly LineShape[]>> = {
  docs: [p('M8 3h6l4 4v12H8z'), p('M14 3v4h4'), p('M5 6v15h11')],
  book: [p('M5 4h11a1 1 0 0 1 1 1v15H6a1 1 0 0 1-1-1z'), p('M17 20a1 1 0 0 0-1-1H5'), p('M9 8h5M9 11h5')],
  layout: [['rect', { x: 3, y: 4, width: 18, height: 16, rx: 2 }], p('M3 9h18M9 9v11')],
  store: [
    p('M4 9l1.2-4.5h13.6L20 9'),
    p('M4 9v10h16V9'),
    p('M4 9a2 2 0 0 0 4 0 2 2 0 0 0 4 0 2 2 0 0 0 4 0 2 2 0 0 0 4 0'),
    p('M9.5 19v-5h5v5'),
  ],
  beaker: [p('M9 3v6l-4.5 8.5A2 2 0 0 0 6.3 21h11.4a2 2 0 0 0 1.8-3L15 9V3'), p('M8 3h8'), p('M7 14h10')],
  download: [p('M12 4v11M8 11l4 4 4-4'), p('M5 19h14')],
  spark: [p('M12 3l1.7 4.6L18 9l-4.3 1.4L12 15l-1.7-4.6L6 9l4.3-1.4z')],
  check: [p('M4 12l5 5L20 6')],
  plus: [p('M12 5v14M5 12h14')],
  arrow: [p('M9 6l6 6-6 6')],
  person: [circle(12, 8, 4), p('M4 20a8 8 0 0 1 16 0')],
  projects: [p('M12 3l8 4-8 4-8-4z'), p('M4 12l8 4 8-4M4 17l8 4 8-4')],
  search: [circle(11, 11, 7), p('M20 20l-3.4-3.4')],
  palette: [
    p('M12 3a9 9 0 1 0 0 18 2 2 0 0 0 2-2c0-1.2 1-2 2-2h1a4 4 0 0 0 4-4c0-4.4-4-8-9-8z'),
    circle(8, 10, 1),
    circle(12, 7.5, 1),
    circle(15.5, 10, 1),
  ],
  send: [p('M22 3L11 14M22 3l-7 18-4-7-7-4z')],
  saved: [circle(12, 12, 9), p('M8 12l2.5 2.5L16 9')],
};

export const STUDIO_ICON_NAMES: readonly string[] = Object.keys(STUDIO_ICONS);

export interface StudioIconProps {
  name: string;
  /** Pixels; 16 unless given. */
  size?: number;
  /** CSS colour; the text colour unless given. */
  color?: string;
}

/** A studio icon; a name outside the set draws an empty icon of the same size. */
export function StudioIcon({ name, size = 16, color }: StudioIconProps) {
  const shapes = Object.prototype.hasOwnProperty.call(STUDIO_ICONS, name) ? STUDIO_ICONS[name] : [];
  return <LineDrawing shapes={shapes} size={size} color={color} />;
}

// ---------------------------------------------------------------------------
// Badges

export interface BadgeColors {
  background: string;
  color: string;
}

export const kindColors: Readonly<Record<string, BadgeColors>> = {
  DOCX: { background: 'rgba(96,165,250,.16)', color: 'var(--info)' },
  PPTX: { background: 'rgba(240,190,90,.2)', color: 'var(--warn)' },
  XLSX: { background: 'rgba(80,200,140,.16)', color: 'oklch(0.72 0.14 150)' },
  PDF: { background: 'rgba(255,120,120,.16)', color: 'var(--danger)' },
  MD: { background: 'var(--acc-soft)', color: 'var(--acc)' },
};

const OTHER_KIND: BadgeColors = { background: 'var(--chip2)', color: 'var(--muted)' };

/** The badge colours of a document kind; the chip and muted colours for one outside the table. */
export function kindColor(kind: unknown): BadgeColors {
  return typeof kind === 'string' && Object.prototype.hasOwnProperty.call(kindColors, kind) ? kindColors[kind] : OTHER_KIND;
}

export function KindBadge({ kind }: { kind: string }) {
  const { background, color } = kindColor(kind);
  return (
    <span
      style={{
        ...monoText, fontSize: 9, letterSpacing: '0.1em', fontWeight: 700, padding: '2px 6px', borderRadius: 6,
        background, color, display: 'inline-block', lineHeight: 1.4,
      }}
    >
      {kind}
    </span>
  );
}

/** "Exchange" for a copy of an Exchange offer; "Your library" for anything else. */
export function SourceBadge({ source }: { source?: string }) {
  const exchange = source === 'exchange';
  return (
    <span
      style={{
        display: 'inline-flex', alignItems: 'center', gap: 4, padding: '2px 7px', borderRadius: 6, fontSize: 10, fontWeight: 600,
        color: exchange ? 'var(--acc)' : 'var(--muted)', background: exchange ? 'var(--acc-soft)' : 'var(--chip2)',
      }}
    >
      <StudioIcon name={exchange ? 'store' : 'person'} size={11} />
      {exchange ? 'Exchange' : 'Your library'}
    </span>
  );
}

// ---------------------------------------------------------------------------
// Thumbnails

const THUMB_VARIANTS: ReadonlySet<string> = new Set(['deck', 'sheet', 'memo']);

/**
 * A schematic page of the variant, filling its box; "doc", "pdf" and anything
 * unknown draw the same two-column page. The style sheet draws it ("doc-tt"):
 * the same nine pieces for every variant, placed by its class, so a card that
 * shows another record changes one class and builds no element.
 */
export function TemplateThumb({ variant }: { variant?: string }) {
  const look = variant && THUMB_VARIANTS.has(variant) ? variant : 'doc';
  return (
    <span class={`doc-tt is-${look}`} aria-hidden="true">
      <i />
      <i />
      <i />
      <i />
      <i />
      <i />
      <i />
      <i />
      <i />
    </span>
  );
}

// ---------------------------------------------------------------------------
// Design-system card and outline

/** What the card shows of a design system; the assistant's brand kit has no name. */
export type BrandKit = Partial<Pick<DesignSystemRecord, 'name' | 'logo' | 'colors' | 'fonts' | 'standards'>>;

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

export function DesignSystemCard({ ds }: { ds: BrandKit }) {
  const colors = texts(ds.colors);
  const rules = texts(ds.standards);
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
        <div
          style={{
            width: 44, height: 44, flexShrink: 0, boxSizing: 'border-box', borderRadius: 11, border: '1px solid var(--hair)',
            display: 'flex', alignItems: 'center', justifyContent: 'center',
            backgroundColor: colors[0] ?? 'var(--chip2)', color: colors[1] ?? 'var(--acc)',
            fontFamily: 'var(--font-display)', fontSize: 16, fontWeight: 600,
          }}
        >
          {text(ds.logo)}
        </div>
        <div style={{ minWidth: 0 }}>
          <div style={{ fontSize: 13.5, fontWeight: 600 }}>{text(ds.name) || 'New brand system'}</div>
          <div style={{ ...monoText, fontSize: 10.5, color: 'var(--faint)' }}>{text(ds.fonts)}</div>
        </div>
      </div>
      {colors.length > 0 && (
        <div style={{ display: 'flex', gap: 6 }}>
          {colors.map((c, i) => (
            <div
              key={i}
              title={c}
              style={{ flex: 1, height: 34, boxSizing: 'border-box', borderRadius: 7, border: '1px solid var(--hair)', backgroundColor: c }}
            />
          ))}
        </div>
      )}
      {rules.length > 0 && (
        <div style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
          {rules.map((rule, i) => (
            <div key={i} style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 12.5, color: 'var(--muted)' }}>
              <StudioIcon name="check" size={13} color="var(--acc)" />
              <span>{rule}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

/** The entries numbered "01", "02" …, each without its own leading number. */
export function OutlineList({ items }: { items: readonly unknown[] }) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 3 }}>
      {items.map((entry, i) => (
        <div
          key={i}
          style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '7px 10px', borderRadius: 9, background: 'var(--chip)', fontSize: 13 }}
        >
          <span style={{ ...monoText, fontSize: 10, color: 'var(--acc)', width: 16, flexShrink: 0 }}>{String(i + 1).padStart(2, '0')}</span>
          <span>{outlineTitle(entry)}</span>
        </div>
      ))}
    </div>
  );
}
