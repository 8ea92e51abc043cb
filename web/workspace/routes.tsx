// The route table: which surface component each surface key shows. The
// surfaces live in folders above this one, so the page root hands their
// components in through `registerSurfaces`; until a surface is registered its
// slot shows a placeholder with the surface's label.
import { signal } from '@preact/signals';
import { h, type ComponentType } from 'preact';
import { pathOf } from '../foundation/routing';
import { extensionNavItems, navKeyForRoute, type ExtensionSurface } from './navigation';

export type SurfaceComponent = ComponentType<Record<string, never>>;
export type ExtensionFrameComponent = ComponentType<{ extension: ExtensionSurface }>;

export interface RouteEntry {
  key: string;
  label: string;
  route: string;
}

/** Surface keys of the table, in order, with their labels and routes. */
export const routeTable: readonly RouteEntry[] = [
  { key: 'ask', label: 'Ask your Lyrvan', route: '/ask' },
  { key: 'notes', label: 'Notes', route: '/notes' },
  { key: 'plan', label: 'Plan', route: '/plan' },
  { key: 'files', label: 'Files', route: '/files' },
  { key: 'lists', label: 'Lists', route: '/lists' },
  { key: 'sessions', label: 'Sessions', route: '/sessions' },
  { key: 'reports', label: 'Reports', route: '/reports' },
  { key: 'meetings', label: 'Meetings', route: '/meetings' },
  { key: 'search', label: 'Search', route: '/search' },
  { key: 'documents', label: 'Documents', route: '/documents' },
  { key: 'research', label: 'Research', route: '/research' },
  // No navigation entry has this route, so it always resolves to Home; the
  // chat actions and the palette use its route and label.
  { key: 'settings', label: 'Settings', route: '/settings' },
];

export function routeEntry(key: string): RouteEntry | undefined {
  return routeTable.find((entry) => entry.key === key);
}

/** Slots a surface can be registered into: the table's keys and the shell's own surfaces. */
export type SurfaceSlot =
  | 'home' | 'projects' | 'marketplace'
  | 'ask' | 'notes' | 'plan' | 'files' | 'lists' | 'sessions' | 'reports' | 'meetings' | 'search' | 'documents' | 'research' | 'settings';

function placeholder(label: string): SurfaceComponent {
  const Placeholder = () => (
    <div class="surface surface-empty" data-surface-placeholder={label}>
      <div class="surface-empty-glyph">◌</div>
      <h2>{label}</h2>
      <p class="muted">This surface is not part of this build yet.</p>
    </div>
  );
  Placeholder.displayName = `Placeholder(${label})`;
  return Placeholder;
}

const placeholders = new Map<string, SurfaceComponent>([
  ['home', placeholder('Home')],
  ['projects', placeholder('Projects')],
  ['marketplace', placeholder('Apps')],
  ...routeTable.map((e): [string, SurfaceComponent] => [e.key, placeholder(e.label)]),
]);

const registered = signal<ReadonlyMap<string, SurfaceComponent>>(new Map());
const extensionFrame = signal<ExtensionFrameComponent | null>(null);

/** Installs the real components of surfaces; later registrations replace earlier ones. */
export function registerSurfaces(surfaces: Partial<Record<SurfaceSlot, SurfaceComponent>>): void {
  const next = new Map(registered.value);
  for (const [slot, component] of Object.entries(surfaces)) {
    if (component && placeholders.has(slot)) next.set(slot, component);
  }
  registered.value = next;
}

/** Installs the frame host of marketplace apps. */
export function registerExtensionFrame(component: ExtensionFrameComponent): void {
  extensionFrame.value = component;
}

function slot(key: string): SurfaceComponent {
  return registered.value.get(key) ?? placeholders.get(key)!;
}

// One stable component per extension record, so a re-render keeps the frame mounted.
const framesByRecord = new WeakMap<ExtensionSurface, { frame: ExtensionFrameComponent | null; view: SurfaceComponent }>();

function extensionSurface(ext: ExtensionSurface): SurfaceComponent {
  const frame = extensionFrame.value;
  const cached = framesByRecord.get(ext);
  if (cached && cached.frame === frame) return cached.view;
  const view: SurfaceComponent = frame ? () => h(frame, { extension: ext }) : placeholder(ext.label);
  framesByRecord.set(ext, { frame, view });
  return view;
}

/** The component that shows a navigation key. */
export function surfaceForKey(key: string): SurfaceComponent {
  if (key === 'home' || key === 'projects' || key === 'marketplace') return slot(key);
  const ext = extensionNavItems.value.find((e) => e.key === key);
  if (ext) return extensionSurface(ext);
  const tableKey = key === 'memory' ? 'sessions' : key;
  if (routeEntry(tableKey)) return slot(tableKey);
  return slot('home');
}

/** The navigation key and surface of a route, as the shell resolves it on every render. */
export function resolveRoute(route: string): { key: string; surface: SurfaceComponent } {
  const key = navKeyForRoute(pathOf(route));
  return { key, surface: surfaceForKey(key) };
}
