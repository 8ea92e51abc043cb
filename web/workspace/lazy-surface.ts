// Surfaces and parts of the frame whose code loads when they are first shown,
// so the page's entry script holds little more than the sign-in and the
// workspace frame. Once the
// workspace is idle the rest are fetched ahead, so a later switch does not wait.
import { signal } from '@preact/signals';
import { h, type ComponentType } from 'preact';
import type { SurfaceComponent } from './routes';

export interface LazySurface {
  component: SurfaceComponent;
  /** Loads the code (once); never rejects. */
  preload(): Promise<void>;
}

/**
 * Code loaded once, on first use: LOADED holds it once it is here (a signal,
 * so whoever reads it in render draws again); PRELOAD starts the load and
 * never rejects (a chunk that failed to arrive is tried again next time).
 */
export function lazyModule<C>(name: string, load: () => Promise<C>) {
  const loaded = signal<C | null>(null);
  let loading: Promise<void> | null = null;
  const preload = (): Promise<void> =>
    (loading ??= load().then(
      (component) => void (loaded.value = component),
      (err) => {
        // Tried again the next time it is shown (a chunk that failed to arrive).
        loading = null;
        console.error(`loading the ${name} failed`, err);
      },
    ));
  return { loaded, preload };
}

export function lazySurface(name: string, load: () => Promise<SurfaceComponent>): LazySurface {
  const { loaded, preload } = lazyModule(`${name} surface`, load);
  const Lazy: SurfaceComponent = () => {
    const real = loaded.value;
    if (real) return h(real, {});
    void preload();
    return h('div', { class: 'surface', 'aria-busy': 'true', 'data-surface-loading': name });
  };
  Lazy.displayName = `Lazy(${name})`;
  return { component: Lazy, preload };
}

export interface LazyPart {
  component: ComponentType<Record<string, never>>;
  preload(): Promise<void>;
}

/**
 * A part of the workspace frame that shows only on demand (the document
 * canvas): nothing is drawn and no code loads until WANTED holds (read in
 * render, so a signal it reads redraws it); from then on the part itself.
 */
export function lazyPart(name: string, load: () => Promise<ComponentType<Record<string, never>>>, wanted: () => boolean): LazyPart {
  const { loaded, preload } = lazyModule(name, load);
  const Lazy = () => {
    const real = loaded.value;
    if (real) return h(real, {});
    if (wanted()) void preload();
    return null;
  };
  Lazy.displayName = `Lazy(${name})`;
  return { component: Lazy, preload };
}

export interface LazyFrame<P> {
  component: ComponentType<P>;
  preload(): Promise<void>;
}

/** A component with properties (an app's frame host) whose code loads when it is first drawn. */
export function lazyFrame<P>(load: () => Promise<ComponentType<P>>): LazyFrame<P> {
  const { loaded, preload } = lazyModule('app frame', load);
  const Lazy = (props: P) => {
    const real = loaded.value;
    if (real) return h(real as ComponentType<Record<string, unknown>>, props as Record<string, unknown>);
    void preload();
    return h('div', { class: 'surface', 'aria-busy': 'true' });
  };
  return { component: Lazy, preload };
}

/** Loads every surface's code once the page has nothing else to do. */
export function preloadWhenIdle(surfaces: readonly { preload(): Promise<void> }[]): void {
  const run = () => {
    for (const s of surfaces) void s.preload();
  };
  const idle = (globalThis as { requestIdleCallback?: (cb: () => void, o?: { timeout: number }) => number }).requestIdleCallback;
  if (idle) idle(run, { timeout: 3000 });
  else setTimeout(run, 200);
}
