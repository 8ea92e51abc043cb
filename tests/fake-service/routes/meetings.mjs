// The meetings list and one meeting: GET "/api/mobile/meetings" answers
// {meetings: [...]} (no transcripts in the list), GET
// "/api/mobile/meetings/:id" answers {meeting} in full. With
// `service.data.wireNames = 'alternative'` note paths come written as
// "vault://…" or with a leading slash, as older records have them. List
// entries also carry the meeting's start as `time` ("HH:MM", UTC) for the
// agenda views, unless the record has a `time` of its own.

import { error, json } from '../http.mjs';

const LIST_FIELDS = ['id', 'title', 'date', 'duration_min', 'attendees', 'template', 'status', 'enhanced', 'consolidated', 'project_id', 'note_path', 'summary'];

function notePath(path, alternative, i) {
  if (!alternative || !path) return path;
  return i % 2 ? '/' + path : 'vault://' + path;
}

export default function meetingRoutes(r, service) {
  const { data } = service;
  const meetingsOf = (org) => data.meetings[org] || [];

  r.get('/api/mobile/meetings', (call) => {
    const alternative = data.wireNames === 'alternative';
    const meetings = meetingsOf(call.org)
      .slice()
      .sort((a, b) => String(b.date).localeCompare(String(a.date)))
      .map((m, i) => {
        const out = Object.fromEntries(LIST_FIELDS.filter((k) => k in m).map((k) => [k, m[k]]));
        out.note_path = notePath(m.note_path, alternative, i);
        // A record's own `time` wins (null: the meeting has no set time).
        const start = Date.parse(m.date);
        if ('time' in m) out.time = m.time;
        else if (Number.isFinite(start)) out.time = new Date(start).toISOString().slice(11, 16);
        return out;
      });
    return json({ meetings });
  });

  r.get('/api/mobile/meetings/:id', (call) => {
    const meeting = meetingsOf(call.org).find((m) => m.id === call.params.id);
    return meeting ? json({ meeting }) : error(404, 'not_found', `no meeting ${call.params.id}`);
  });
}
