// The Research surface's own line drawings, on a 24 by 24 grid, stroked in
// the current colour (or the one given) and never filled.

const DRAWINGS: Readonly<Record<string, readonly string[]>> = {
  beaker: ['M9 3h6', 'M10 3v6.2L4.8 18.4A1.8 1.8 0 0 0 6.4 21h11.2a1.8 1.8 0 0 0 1.6-2.6L14 9.2V3', 'M7.2 15h9.6'],
  globe: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M3 12h18', 'M12 3c2.6 2.6 3.8 5.6 3.8 9s-1.2 6.4-3.8 9c-2.6-2.6-3.8-5.6-3.8-9S9.4 5.6 12 3z'],
  doc: ['M6 3h8l5 5v13H6z', 'M14 3v5h5'],
  memory: ['M12 3.5a8.5 8.5 0 1 0 0 17a8.5 8.5 0 1 0 0-17z', 'M12 7.5V12l3 2'],
  plug: ['M9 3v4', 'M15 3v4', 'M6.5 7h11v3.5a5.5 5.5 0 0 1-11 0z', 'M12 16v2.5a2.5 2.5 0 0 0 2.5 2.5H17'],
  server: ['M4 4h16v6H4z', 'M4 14h16v6H4z', 'M7.5 7h.01', 'M7.5 17h.01'],
  orbit: ['M12 10a2 2 0 1 0 0 4a2 2 0 1 0 0-4z', 'M2.5 12c0-2.2 4.3-4 9.5-4s9.5 1.8 9.5 4s-4.3 4-9.5 4s-9.5-1.8-9.5-4z'],
  projects: ['M12 3l9 4.5l-9 4.5l-9-4.5z', 'M3 12l9 4.5l9-4.5', 'M3 16.5l9 4.5l9-4.5'],
  book: ['M5 4.5A1.5 1.5 0 0 1 6.5 3H19v15H6.5A1.5 1.5 0 0 0 5 19.5z', 'M5 19.5A1.5 1.5 0 0 0 6.5 21H19v-3', 'M9 7.5h6', 'M9 11h4'],
  sliders: ['M4 6h16', 'M4 12h16', 'M4 18h16', 'M9 4.5v3', 'M15 10.5v3', 'M7 16.5v3'],
  link: ['M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1', 'M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1'],
  quote: ['M5 17c2.5-1 3.5-3 3.5-6V7H4.5v4H8', 'M14 17c2.5-1 3.5-3 3.5-6V7h-4v4H17'],
  search: ['M10.5 4a6.5 6.5 0 1 0 0 13a6.5 6.5 0 1 0 0-13z', 'M15.3 15.3L20 20'],
  spark: ['M12 3c.6 4.6 2.4 6.4 7 7c-4.6.6-6.4 2.4-7 7c-.6-4.6-2.4-6.4-7-7c4.6-.6 6.4-2.4 7-7z'],
  check: ['M5 12.5l4.5 4.5L19 7.5'],
  plus: ['M12 5v14', 'M5 12h14'],
  arrow: ['M9 6l6 6l-6 6'],
  chevron: ['M6 9l6 6l6-6'],
  send: ['M21 3L10.5 13.5', 'M21 3l-6.5 18l-4-7.5L3 9.5z'],
  download: ['M12 4v11', 'M7.5 10.5L12 15l4.5-4.5', 'M4 16v3.5h16V16'],
  close: ['M6 6l12 12', 'M18 6L6 18'],
};

export const RESEARCH_ICON_NAMES = Object.keys(DRAWINGS);

export interface ResearchIconProps {
  name: string;
  size?: number;
  color?: string;
}

export function ResearchIcon({ name, size = 16, color }: ResearchIconProps) {
  const paths = Object.prototype.hasOwnProperty.call(DRAWINGS, name) ? DRAWINGS[name] : null;
  if (!paths) return null;
  return (
    <svg
      class="rs-icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke={color ?? 'currentColor'}
      stroke-width="1.6"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      style={{ display: 'block', flex: 'none' }}
    >
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}
