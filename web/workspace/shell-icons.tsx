// The workspace shell's own line icons (24 by 24, strokes only) and the logo.
// Surfaces draw with the foundation's icon set instead.
import { LineDrawing, type LineShape } from './line-drawing';
import type { ThemeName } from './theme';
import logoUrl from '../../assets/lyrvan-favicon.png';

type Shape = LineShape;

const mic: Shape[] = [
  ['rect', { x: 9, y: 3, width: 6, height: 11, rx: 3 }],
  ['path', { d: 'M5.5 11a6.5 6.5 0 0 0 13 0' }],
  ['path', { d: 'M12 17.5V21' }],
];

const clock: Shape[] = [
  ['circle', { cx: 12, cy: 12, r: 8.5 }],
  ['path', { d: 'M12 7.5V12l3 2' }],
];

/** The drawings, in table order. */
export const shellIconShapes = {
  home: [['path', { d: 'M4 11 12 4l8 7' }], ['path', { d: 'M6 10v9h12v-9' }]],
  ask: [['path', { d: 'M12 4a8 8 0 1 1-3.9 15L4 20l1.1-3.9A8 8 0 0 1 12 4Z' }]],
  notes: [['path', { d: 'M6 3h8l4 4v14H6Z' }], ['path', { d: 'M14 3v4h4' }], ['path', { d: 'M9 12h6M9 16h6' }]],
  docs: [['path', { d: 'M9 3h7l3 3v12H9Z' }], ['path', { d: 'M16 3v3h3' }], ['path', { d: 'M9 7H5v14h10v-3' }]],
  beaker: [['path', { d: 'M8 3h8' }], ['path', { d: 'M10 3v6l-5 9.5A1.7 1.7 0 0 0 6.5 21h11a1.7 1.7 0 0 0 1.5-2.5L14 9V3' }], ['path', { d: 'M7.5 15h9' }]],
  lists: [['rect', { x: 4, y: 4, width: 16, height: 16, rx: 2.5 }], ['path', { d: 'M4 9h16' }], ['path', { d: 'M9 4v16' }]],
  files: [['path', { d: 'M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2Z' }]],
  meetings: mic,
  plan: [['path', { d: 'm4 7 2 2 3-3' }], ['path', { d: 'M12 7.5h8' }], ['path', { d: 'm4 15 2 2 3-3' }], ['path', { d: 'M12 15.5h8' }]],
  memory: clock,
  projects: [['path', { d: 'm12 3 9 5-9 5-9-5Z' }], ['path', { d: 'm3 12 9 5 9-5' }], ['path', { d: 'm3 16 9 5 9-5' }]],
  reports: [['path', { d: 'M4 20h16' }], ['path', { d: 'M7 20v-6' }], ['path', { d: 'M12 20V6' }], ['path', { d: 'M17 20v-10' }]],
  search: [['circle', { cx: 11, cy: 11, r: 6.5 }], ['path', { d: 'm16 16 4.5 4.5' }]],
  sun: [
    ['circle', { cx: 12, cy: 12, r: 3.5 }],
    ['path', { d: 'M12 3v2.5M12 18.5V21M3 12h2.5M18.5 12H21M5.6 5.6l1.8 1.8M16.6 16.6l1.8 1.8M5.6 18.4l1.8-1.8M16.6 7.4l1.8-1.8' }],
  ],
  moon: [['path', { d: 'M19.5 14.5A8 8 0 0 1 9.5 4.5a8 8 0 1 0 10 10Z' }]],
  droplet: [['path', { d: 'M12 3.5s6 6.4 6 10.5a6 6 0 0 1-12 0c0-4.1 6-10.5 6-10.5Z' }]],
  leaf: [['path', { d: 'M5 19c0-8 5-13 14-14 0 9-5 14-12 14' }], ['path', { d: 'M5 19 13 11' }]],
  plus: [['path', { d: 'M12 5v14M5 12h14' }]],
  close: [['path', { d: 'm6 6 12 12M18 6 6 18' }]],
  spark: [['path', { d: 'M12 3c.8 4.6 2.4 6.2 7 7-4.6.8-6.2 2.4-7 7-.8-4.6-2.4-6.2-7-7 4.6-.8 6.2-2.4 7-7Z' }]],
  check: [['path', { d: 'm5 12.5 4.5 4.5L19 7.5' }]],
  mic,
  send: [['path', { d: 'M20.5 3.5 3.5 10.5l7 2.5 2.5 7Z' }], ['path', { d: 'm10.5 13 10-9.5' }]],
  arrow: [['path', { d: 'm9 6 6 6-6 6' }]],
  chevron: [['path', { d: 'm6 9 6 6 6-6' }]],
  panel: [['rect', { x: 3.5, y: 4.5, width: 17, height: 15, rx: 2.5 }], ['path', { d: 'M9 4.5v15' }]],
  orbit: [['circle', { cx: 12, cy: 12, r: 2.5 }], ['ellipse', { cx: 12, cy: 12, rx: 9.5, ry: 4 }]],
  saved: [['circle', { cx: 12, cy: 12, r: 8.5 }], ['path', { d: 'm8.5 12.5 2.5 2.5 4.5-5' }]],
  cpu: [['rect', { x: 6, y: 6, width: 12, height: 12, rx: 2 }], ['path', { d: 'M10 3v3M14 3v3M10 18v3M14 18v3M3 10h3M3 14h3M18 10h3M18 14h3' }]],
  soundOn: [['path', { d: 'M4 9.5h3.5L12 5.5v13l-4.5-4H4Z' }], ['path', { d: 'M15.5 9a4 4 0 0 1 0 6' }]],
  soundOff: [['path', { d: 'M4 9.5h3.5L12 5.5v13l-4.5-4H4Z' }], ['path', { d: 'm15.5 9.5 5 5M20.5 9.5l-5 5' }]],
  apps: [
    ['rect', { x: 4, y: 4, width: 6.5, height: 6.5, rx: 1.8 }],
    ['rect', { x: 13.5, y: 4, width: 6.5, height: 6.5, rx: 1.8 }],
    ['rect', { x: 4, y: 13.5, width: 6.5, height: 6.5, rx: 1.8 }],
    ['path', { d: 'M16.75 13.5v6.5M13.5 16.75H20' }],
  ],
  user: [['circle', { cx: 12, cy: 8, r: 3.5 }], ['path', { d: 'M5 20a7 7 0 0 1 14 0' }]],
  people: [['circle', { cx: 9, cy: 8.5, r: 3.2 }], ['path', { d: 'M3 19.5a6 6 0 0 1 12 0' }], ['path', { d: 'M14.5 5.6a3.2 3.2 0 0 1 0 5.8' }], ['path', { d: 'M17 13.8a6 6 0 0 1 4 5.7' }]],
  clock,
} satisfies Record<string, Shape[]>;

export type ShellIconName = keyof typeof shellIconShapes;

/** The icon that stands for each theme in the appearance picker. */
export const themeIcons: Readonly<Record<ThemeName, ShellIconName>> = {
  dark: 'moon',
  light: 'sun',
  pastel: 'droplet',
  natural: 'leaf',
};

export interface ShellIconProps {
  name: string;
  size?: number;
  color?: string;
}

/** One line drawing; an unknown name draws an empty box of the same size. */
export function ShellIcon({ name, size = 18, color }: ShellIconProps) {
  const shapes: Shape[] = Object.prototype.hasOwnProperty.call(shellIconShapes, name)
    ? shellIconShapes[name as ShellIconName]
    : [];
  return <LineDrawing shapes={shapes} size={size} color={color} />;
}

/** The logo image served with the page (hashed name under /assets/). */
export const logoImageUrl: string = logoUrl;

export function ShellLogo({ size = 26 }: { size?: number }) {
  return (
    <img
      src={logoImageUrl}
      alt="Lyrvan Pallix"
      width={size}
      height={size}
      style={{
        width: `${size}px`,
        height: `${size}px`,
        display: 'block',
        flexShrink: 0,
        flexGrow: 0,
        borderRadius: `${Math.round(size * 0.22)}px`,
        boxShadow: '0 0 14px var(--acc-line)',
        objectFit: 'cover',
      }}
    />
  );
}
