// Draws a sentence of text runs: every run is a text node, toned by a class.
import type { TextRun } from './text-runs';

const toneClass: Record<string, string> = {
  acc: 'plx-t-acc',
  danger: 'plx-t-danger',
  strong: 'plx-t-strong',
  'strong-danger': 'plx-t-strong plx-t-danger',
};

export function Runs({ runs }: { runs: readonly TextRun[] }) {
  return (
    <>
      {runs.map((r, i) =>
        r.tone ? (
          <span key={i} class={toneClass[r.tone]}>
            {r.text}
          </span>
        ) : (
          r.text
        ),
      )}
    </>
  );
}
