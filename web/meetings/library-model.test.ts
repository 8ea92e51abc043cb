import { describe, expect, it } from 'vitest';
import type { MeetingRecord } from './client';
import {
  attendeeInitials,
  defaultMeetingTitle,
  groupMeetings,
  meetingDateLabel,
  meetingStatus,
  projectLabel,
  templateLabel,
  visibleMeetings,
  type FilterKey,
} from './library-model';

const US = 'en-US';
// Local times, so the cases hold in any time zone.
const NOW = new Date(2025, 2, 5, 18, 30);
const at = (d: number, h: number, m: number) => new Date(2025, 2, d, h, m).toISOString();

describe('labels', () => {
  it.each([
    [at(5, 15, 4), 'Today · 3:04 PM'],
    [at(4, 9, 0), 'Yesterday · 9:00 AM'],
    [at(1, 23, 59), 'Mar 1 · 11:59 PM'],
    ['', ''],
    ['not a date', ''],
    [undefined, ''],
  ])('date %s → %s', (date, label) => {
    expect(meetingDateLabel(date, NOW, US)).toBe(label);
  });

  it('makes the untitled start title from the local date and time', () => {
    expect(defaultMeetingTitle(new Date(2025, 2, 5, 15, 4), US)).toBe('Meeting · Mar 5 3:04 PM');
  });

  it.each([
    ['Ana María', 'AM'],
    ['bob', 'BO'],
    ['lee.k-smith', 'LS'],
    ['  ', '?'],
    ['__', '?'],
    ['x', 'X'],
  ])('initials of %j are %s', (name, initials) => {
    expect(attendeeInitials(name)).toBe(initials);
  });

  it('labels templates and projects', () => {
    expect([templateLabel('1-1'), templateLabel('retro'), templateLabel(undefined)]).toEqual(['1-on-1', 'retro', '']);
    const projects = [{ id: 'p1', name: 'Alpha' }, { id: 'p2' }, { name: 'Named only' }];
    expect(['', 'p1', 'p2', 'Named only', 'gone'].map((id) => projectLabel(id, projects))).toEqual(['No project', 'Alpha', 'p2', 'Named only', 'gone']);
  });

  it('puts live before consolidated and enhanced', () => {
    expect(meetingStatus({ status: 'live', consolidated: true, enhanced: true }).label).toBe(' Live');
    expect(meetingStatus({ consolidated: true, enhanced: true }).cls).toBe('ml-status ml-status--ok');
    expect(meetingStatus({ enhanced: true }).cls).toBe('ml-status ml-status--info');
    expect(meetingStatus({}).label).toBe('Transcript');
  });
});

const m = (id: string, over: Partial<MeetingRecord> = {}): MeetingRecord => ({ id, title: id, date: at(3, 10, 0), ...over });

describe('visible meetings', () => {
  const list: MeetingRecord[] = [
    m('b1', { project_id: 'pb', date: at(2, 9, 0), enhanced: true }),
    m('a1', { project_id: 'pa', date: at(3, 9, 0) }),
    m('none', { date: 'garbage', attendees: ['Ana María'] }),
    m('b2', { project_id: 'pb', date: at(5, 15, 4), title: 'Pricing (v2)' }),
    m('a2', { project_id: 'pa', date: at(3, 9, 0), enhanced: true }),
    m('b3', { project_id: 'pb', date: at(1, 9, 0) }),
  ];
  const ids = (search: string, filter: FilterKey = 'all', focus = '') => visibleMeetings(list, { search, filter, focus, now: NOW, locale: US }).map((x) => x.id);

  it('sorts newest first, keeps the list order on equal dates, and puts undated last', () => {
    expect(ids('')).toEqual(['b2', 'a1', 'a2', 'b1', 'b3', 'none']);
  });

  it('finds by title, attendee, date label and raw date, typed text taken as it stands', () => {
    expect(ids('today')).toEqual(['b2']);
    expect(ids('  ANA ')).toEqual(['none']);
    expect(ids('(v2)')).toEqual(['b2']);
    expect(ids('.*')).toEqual([]);
    expect(ids(at(1, 9, 0).slice(0, 13))).toEqual(['b3']);
  });

  it.each<[FilterKey, string, string[]]>([
    ['enhanced', '', ['a2', 'b1']],
    ['actions', '', ['a2', 'b1']],
    ['not-enhanced', '', ['b2', 'a1', 'b3', 'none']],
    ['project', '', ['b2', 'a1', 'a2', 'b1', 'b3']],
    ['project', 'pa', ['a1', 'a2']],
  ])('filter %s (focus %j)', (filter, focus, expected) => {
    expect(ids('', filter, focus)).toEqual(expected);
  });

  it('relabels "today" when the day changes under the same list', () => {
    expect(visibleMeetings(list, { search: 'today', filter: 'all', focus: '', now: NOW, locale: US }).map((x) => x.id)).toEqual(['b2']);
    const nextDay = new Date(2025, 2, 6, 9, 0);
    expect(visibleMeetings(list, { search: 'today', filter: 'all', focus: '', now: nextDay, locale: US })).toEqual([]);
    expect(visibleMeetings(list, { search: 'yesterday', filter: 'all', focus: '', now: nextDay, locale: US }).map((x) => x.id)).toEqual(['b2']);
  });

  it('groups by project label in locale order, the no-project group last', () => {
    const three = [m('b1', { project_id: 'pb' }), m('x'), m('b2', { project_id: 'pb' }), m('a1', { project_id: 'pa' }), m('b3', { project_id: 'pb' }), m('a2', { project_id: 'pa', project_id_extra: 1 })];
    const groups = groupMeetings(three, [{ id: 'pb', name: 'Beta' }, { id: 'pa', name: 'Alpha' }]);
    expect(groups.map((g) => [g.label, g.meetings.map((x) => x.id)])).toEqual([
      ['Alpha', ['a1', 'a2']],
      ['Beta', ['b1', 'b2', 'b3']],
      ['No project', ['x']],
    ]);
  });
});
