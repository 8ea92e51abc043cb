// The Meetings surface: the library by default, one meeting, or the live
// capture. A meeting id in the route's query opens that meeting when it
// differs from the last id taken from the route, so going back to the library
// under an unchanged address stays there. The surface never writes the route.

import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { currentRoute, queryOf } from '../foundation/routing';
import { CaptureView } from './capture-view';
import { MeetingsLibrary, type CaptureStart } from './library';
import { MeetingView } from './meeting-view';

type View = 'library' | 'meeting' | 'live';

export function MeetingsSurface() {
  const [view, setView] = useState<View>('library');
  const [selected, setSelected] = useState('');
  const [capture, setCapture] = useState<CaptureStart | null>(null);
  const lastTaken = useRef('');
  const route = currentRoute.value;

  useLayoutEffect(() => {
    const id = (queryOf(route).get('id') ?? '').trim();
    if (!id || id === lastTaken.current) return;
    lastTaken.current = id;
    setSelected(id);
    setView('meeting');
  }, [route]);

  const open = (id: string) => {
    setSelected(id);
    setView('meeting');
  };
  const toLibrary = () => setView('library');

  let shown;
  if (view === 'live' && capture) {
    shown = <CaptureView start={capture} onDone={open} onCancel={toLibrary} />;
  } else if (view === 'meeting' && selected) {
    shown = <MeetingView key={selected} meetingId={selected} onBack={toLibrary} />;
  } else {
    shown = (
      <MeetingsLibrary
        onOpen={open}
        onStart={(start) => {
          setCapture(start);
          setView('live');
        }}
      />
    );
  }
  return (
    <div class="me-root" data-surface="Meetings">
      {shown}
    </div>
  );
}
