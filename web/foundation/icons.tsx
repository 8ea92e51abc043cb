// The shared line icons: strokes on a 24 by 24 grid in the current text
// colour, never filled. Shapes carry geometry only; colour, width, caps and
// joins come from the svg element, so an icon follows the text around it.

type Shape =
  | ['path', { d: string }]
  | ['circle', { cx: number; cy: number; r: number }]
  | ['rect', { x: number; y: number; width: number; height: number; rx: number }]
  | ['ellipse', { cx: number; cy: number; rx: number; ry: number }];

const p = (d: string): Shape => ['path', { d }];
const circle = (cx: number, cy: number, r: number): Shape => ['circle', { cx, cy, r }];
const rect = (x: number, y: number, width: number, height: number, rx: number): Shape => ['rect', { x, y, width, height, rx }];
const ellipse = (cx: number, cy: number, rx: number, ry: number): Shape => ['ellipse', { cx, cy, rx, ry }];

const bubble = [p('M5.5 4h13A1.5 1.5 0 0 1 20 5.5v9a1.5 1.5 0 0 1-1.5 1.5H10l-4.5 4v-4A1.5 1.5 0 0 1 4 14.5v-9A1.5 1.5 0 0 1 5.5 4z')];

const ICONS = {
  home: [p('M3.5 11 12 4l8.5 7'), p('M5.5 9.5V20h13V9.5'), p('M10 20v-5.5h4V20')],
  camera: [
    p('M3 8.5A1.5 1.5 0 0 1 4.5 7h3l1.8-2.5h5.4L16.5 7h3A1.5 1.5 0 0 1 21 8.5v10a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z'),
    circle(12, 13.5, 3.5),
  ],
  message: bubble,
  activity: [p('M3 12h4l3-8 4 16 3-8h4')],
  lock: [rect(5, 10.5, 14, 10, 2), p('M8 10.5v-3a4 4 0 0 1 8 0v3')],
  mic: [rect(9, 3, 6, 11, 3), p('M5.5 11a6.5 6.5 0 0 0 13 0'), p('M12 17.5V21'), p('M8.5 21h7')],
  scan: [
    p('M4 8V5.5A1.5 1.5 0 0 1 5.5 4H8'), p('M16 4h2.5A1.5 1.5 0 0 1 20 5.5V8'),
    p('M20 16v2.5a1.5 1.5 0 0 1-1.5 1.5H16'), p('M8 20H5.5A1.5 1.5 0 0 1 4 18.5V16'), p('M4 12h16'),
  ],
  radio: [
    circle(12, 12, 1.8), p('M8.5 8.5a5 5 0 0 0 0 7'), p('M15.5 8.5a5 5 0 0 1 0 7'),
    p('M5.5 5.5a9.2 9.2 0 0 0 0 13'), p('M18.5 5.5a9.2 9.2 0 0 1 0 13'),
  ],
  clipboard: [rect(5, 5, 14, 16, 2), rect(9, 3, 6, 4, 1.5), p('M9 12h6'), p('M9 16h4')],
  layers: [p('M12 3.5 3 8l9 4.5L21 8z'), p('m3 12 9 4.5 9-4.5'), p('m3 16 9 4.5 9-4.5')],
  grid: [rect(3, 3, 7, 7, 1.5), rect(14, 3, 7, 7, 1.5), rect(3, 14, 7, 7, 1.5), rect(14, 14, 7, 7, 1.5)],
  bold: [p('M7 5h6a3.5 3.5 0 0 1 0 7H7z'), p('M7 12h7a3.5 3.5 0 0 1 0 7H7z')],
  italic: [p('M10 5h8'), p('M6 19h8'), p('M14 5l-4 14')],
  strikethrough: [
    p('M16.5 7.5C16 5.8 14.3 5 12 5c-2.8 0-4.5 1.3-4.5 3.3 0 1.6 1.2 2.6 3 3.2'), p('M4 12h16'),
    p('M8 16.5c.5 1.7 2 2.5 4.3 2.5 2.9 0 4.7-1.3 4.7-3.4 0-.9-.3-1.6-.9-2.1'),
  ],
  code: [p('M8.5 7 3.5 12l5 5'), p('m15.5 7 5 5-5 5')],
  link: [
    p('M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1'),
    p('M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1'),
  ],
  grip: [circle(9, 6, 1.2), circle(15, 6, 1.2), circle(9, 12, 1.2), circle(15, 12, 1.2), circle(9, 18, 1.2), circle(15, 18, 1.2)],
  folder: [p('M3.5 7.5A1.5 1.5 0 0 1 5 6h4.5l2 2H19a1.5 1.5 0 0 1 1.5 1.5v8A1.5 1.5 0 0 1 19 19H5a1.5 1.5 0 0 1-1.5-1.5z')],
  file: [p('M6.5 3H14l4.5 4.5v12A1.5 1.5 0 0 1 17 21H6.5A1.5 1.5 0 0 1 5 19.5v-15A1.5 1.5 0 0 1 6.5 3z'), p('M14 3v4.5h4.5')],
  chart: [p('M4 4v16h16'), p('M8.5 16v-4'), p('M12.5 16V8'), p('M16.5 16v-6')],
  chat2: bubble,
  upload: [p('M12 16V4'), p('m7 9 5-5 5 5'), p('M4 16v2.5A1.5 1.5 0 0 0 5.5 20h13a1.5 1.5 0 0 0 1.5-1.5V16')],
  arrow: [p('M4 12h16'), p('m14 6 6 6-6 6')],
  zap: [p('M13 3 5 13.5h6L10 21l8-10.5h-6z')],
  sparkles: [
    p('m11 3.5 1.8 4.7 4.7 1.8-4.7 1.8L11 16.5l-1.8-4.7L4.5 10l4.7-1.8z'),
    p('m18 14.5.8 2 2 .8-2 .8-.8 2-.8-2-2-.8 2-.8z'),
  ],
  edit: [p('M4 20h4L18.5 9.5a2.8 2.8 0 0 0-4-4L4 16z'), p('m13.5 6.5 4 4')],
  pen: [p('M12 20h8'), p('M16.5 4.5a2.1 2.1 0 0 1 3 3L7 20H4v-3z')],
  check: [p('M4 12.5 9 17.5 20 6.5')],
  'check-circle': [circle(12, 12, 9), p('m8 12.5 2.7 2.7L16 9.8')],
  list: [p('M9 6h11'), p('M9 12h11'), p('M9 18h11'), circle(4.5, 6, 1), circle(4.5, 12, 1), circle(4.5, 18, 1)],
  table: [rect(3, 4, 18, 16, 2), p('M3 9.5h18'), p('M3 14.5h18'), p('M9 9.5V20')],
  settings: [
    circle(12, 12, 3), circle(12, 12, 6.5),
    p('M12 3v2.5'), p('M12 18.5V21'), p('M3 12h2.5'), p('M18.5 12H21'),
    p('m5.6 5.6 1.8 1.8'), p('m16.6 16.6 1.8 1.8'), p('m5.6 18.4 1.8-1.8'), p('m16.6 7.4 1.8-1.8'),
  ],
  calendar: [rect(3.5, 5, 17, 15.5, 2), p('M3.5 10h17'), p('M8 3v4'), p('M16 3v4')],
  shield: [p('M12 3l7.5 3v5.5c0 4.6-3.2 8.2-7.5 9.5-4.3-1.3-7.5-4.9-7.5-9.5V6z')],
  alert: [
    p('M10.3 4.6a2 2 0 0 1 3.4 0l7.4 12.9a2 2 0 0 1-1.7 3H4.6a2 2 0 0 1-1.7-3z'),
    p('M12 9.5V14'), circle(12, 17, 1),
  ],
  trash: [
    p('M4 7h16'), p('M9.5 7V4.5h5V7'), p('m6.5 7 1 12.5A1.5 1.5 0 0 0 9 21h6a1.5 1.5 0 0 0 1.5-1.5l1-12.5'),
    p('M10 11v6'), p('M14 11v6'),
  ],
  plus: [p('M12 5v14'), p('M5 12h14')],
  send: [p('M21 3 10.5 13.5'), p('m21 3-6.5 18-4-7.5L3 9.5z')],
  play: [p('M7 4.5v15l12-7.5z')],
  pause: [rect(6.5, 5, 3.5, 14, 1), rect(14, 5, 3.5, 14, 1)],
  stop: [rect(6, 6, 12, 12, 2)],
  x: [p('M6 6 18 18'), p('M18 6 6 18')],
  chevron: [p('m9.5 6 6 6-6 6')],
  'chevron-down': [p('m6 9.5 6 6 6-6')],
  search: [circle(10.5, 10.5, 6.5), p('m15.5 15.5 5 5')],
  image: [rect(3.5, 4.5, 17, 15, 2), circle(9, 9.5, 1.6), p('m4 17 5-5 4 4 2.5-2.5L20 18')],
  speaker: [p('M4 9.5h3.5L12 5.5v13l-4.5-4H4z'), p('M15.5 9a4 4 0 0 1 0 6'), p('M18 6.5a7.5 7.5 0 0 1 0 11')],
  waveform: [p('M3 11.5v1'), p('M6.5 8v8'), p('M10 4.5v15'), p('M13.5 7.5v9'), p('M17 10v4'), p('M20.5 11v2')],
  book: [p('M12 6.5C10.5 5 8 4.5 4 4.5v14c4 0 6.5.5 8 2 1.5-1.5 4-2 8-2v-14c-4 0-6.5.5-8 2z'), p('M12 6.5v14')],
  target: [circle(12, 12, 9), circle(12, 12, 5.5), circle(12, 12, 1.8)],
  panel: [rect(3.5, 4.5, 17, 15, 2), p('M14.5 4.5v15')],
  orbit: [ellipse(12, 12, 9.5, 4.5), circle(12, 12, 2.5)],
  palette: [
    p('M12 3.5a8.5 8.5 0 0 0 0 17c1.2 0 1.8-.8 1.8-1.7 0-1.2-1-1.6-1-2.6 0-.9.7-1.5 1.7-1.5H17a3.5 3.5 0 0 0 3.5-3.5c0-4.3-3.8-7.7-8.5-7.7z'),
    circle(7.8, 11, 1.1), circle(10, 7.3, 1.1), circle(14.5, 7.3, 1.1), circle(17, 10.8, 1.1),
  ],
  layout: [rect(3.5, 4, 17, 16, 2), p('M3.5 9.5h17'), p('M10 9.5V20')],
  moon: [p('M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z')],
  sun: [
    circle(12, 12, 4),
    p('M12 2.5v2'), p('M12 19.5v2'), p('M2.5 12h2'), p('M19.5 12h2'),
    p('m5.3 5.3 1.4 1.4'), p('m17.3 17.3 1.4 1.4'), p('m5.3 18.7 1.4-1.4'), p('m17.3 6.7 1.4-1.4'),
  ],
  droplet: [p('M12 3.5c3 3.6 6 7.2 6 10.5a6 6 0 0 1-12 0c0-3.3 3-6.9 6-10.5z')],
  leaf: [p('M5.5 18.5C5 10.5 10 5 20 4.5c-.5 10-6 15-14.5 14z'), p('M4.5 19.5 13 11')],
  beaker: [p('M9 3.5h6'), p('M10 3.5v6l-5.2 8.7a1.5 1.5 0 0 0 1.3 2.3h11.8a1.5 1.5 0 0 0 1.3-2.3L14 9.5v-6'), p('M7 15h10')],
  docs: [
    p('M8 3.5h6.5L19 8v10.5a1.5 1.5 0 0 1-1.5 1.5H8a1.5 1.5 0 0 1-1.5-1.5V5A1.5 1.5 0 0 1 8 3.5z'),
    p('M14.5 3.5V8H19'), p('M3.5 7v12.5A1.5 1.5 0 0 0 5 21h10'),
  ],
  memory: [circle(12, 12, 8), p('M12 12V7.5'), p('m12 12 3.5 2.5')],
  spark: [p('M12 3c.6 4.8 2.7 7.4 9 9-6.3 1.6-8.4 4.2-9 9-.6-4.8-2.7-7.4-9-9 6.3-1.6 8.4-4.2 9-9z')],
  sliders: [p('M4 7h9'), p('M17 7h3'), circle(15, 7, 2), p('M4 17h3'), p('M11 17h9'), circle(9, 17, 2)],
} satisfies Record<string, Shape[]>;

export type IconName = keyof typeof ICONS;

/** Every icon name, in table order. */
export const ICON_NAMES = Object.keys(ICONS) as IconName[];

/** The shapes of an icon; a name the table lacks gets the "grid" drawing. */
export function iconShapes(name: string): readonly Shape[] {
  return Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name as IconName] : ICONS.grid;
}

export interface IconProps {
  name: IconName | (string & {});
  size?: number;
  strokeWidth?: number;
  class?: string;
  glow?: boolean;
}

export function Icon({ name, size = 22, strokeWidth = 1.75, class: extra = '', glow = true }: IconProps) {
  const cls = `${glow ? 'ico' : ''} ${extra}`.trim();
  return (
    <svg
      class={cls || undefined}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={strokeWidth}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {iconShapes(name).map(([Tag, attrs], i) => <Tag key={i} {...attrs} />)}
    </svg>
  );
}
