// Work that input can ask for many times a frame (a streamed answer's render,
// a search as the user types) runs at most once per animation frame: `schedule`
// marks it due, the frame runs it once, `flush` runs it now when it is due.

export interface PerFrame {
  /** Runs the task in the next frame, once, however often it is called before. */
  schedule(): void;
  /** Runs a scheduled task now (and drops its frame); nothing when none is due. */
  flush(): void;
  /** Drops a scheduled run. */
  cancel(): void;
  /** Whether a run is scheduled. */
  readonly pending: boolean;
}

type FrameApi = {
  request: (cb: () => void) => number;
  cancel: (id: number) => void;
};

function frameApi(): FrameApi {
  if (typeof requestAnimationFrame === 'function') {
    return { request: (cb) => requestAnimationFrame(cb), cancel: (id) => cancelAnimationFrame(id) };
  }
  return {
    request: (cb) => setTimeout(cb, 16) as unknown as number,
    cancel: (id) => clearTimeout(id as unknown as ReturnType<typeof setTimeout>),
  };
}

/**
 * `every` spaces the runs further: a scheduled task waits that many frames,
 * for work whose every drawing costs the whole frame's layout and paint.
 */
export function perFrame(task: () => void, frames: FrameApi = frameApi(), every = 1): PerFrame {
  let id: number | null = null;
  let wait = 0;
  const run = () => {
    if (--wait > 0) {
      id = frames.request(run);
      return;
    }
    id = null;
    task();
  };
  return {
    schedule() {
      if (id !== null) return;
      wait = every;
      id = frames.request(run);
    },
    flush() {
      if (id === null) return;
      frames.cancel(id);
      id = null;
      task();
    },
    cancel() {
      if (id === null) return;
      frames.cancel(id);
      id = null;
    },
    get pending() {
      return id !== null;
    },
  };
}
