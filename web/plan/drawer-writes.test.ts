import { describe, expect, it } from 'vitest';
import {
  addToTodayPatch,
  assigneePatch,
  datePatch,
  dependencyLabel,
  descriptionPatch,
  durationPatch,
  subtaskPrompt,
  subtaskToast,
  tagAddPatch,
  toggleDependency,
} from './drawer-writes';
import type { PlanItem } from './plan-item';

const item = (meta: PlanItem['meta']): PlanItem => ({ id: 'a', type: 'task', title: 'A', checked: false, line: 1, source: 's', section: '', scope: 'user', meta });

describe('drawer writes', () => {
  it.each([
    ['  New words ', undefined, { description: 'New words' }],
    ['', 'Old', { description: undefined }],
    ['   ', 'Old', { description: undefined }],
    ['Old', 'Old', null],
    ['', undefined, null],
    [' Old ', 'Old', null],
  ])('description %j over %j writes %j', (pending, stored, patch) => {
    expect(descriptionPatch(pending, stored)).toEqual(patch);
  });

  it.each([
    [' Ada ', undefined, { assignee: ' Ada ' }],
    ['', 'Ada', { assignee: undefined }],
    ['Ada', 'Ada', null],
    ['', undefined, null],
  ])('assignee %j over %j writes %j', (pending, stored, patch) => {
    expect(assigneePatch(pending, stored)).toEqual(patch);
  });

  it.each([
    ['', undefined],
    ['  ', undefined],
    ['-2', 0],
    ['0.5', 0.5],
    ['3', 3],
    ['abc', undefined],
    ['1e400', undefined],
  ])('duration %j writes %j', (text, duration) => {
    expect(durationPatch(text)).toEqual({ duration });
  });

  it('writes dates as given and clears them when emptied', () => {
    expect([datePatch('start', '2026-03-04'), datePatch('due', '')]).toEqual([{ start: '2026-03-04' }, { due: undefined }]);
  });

  it('adds to today the start, and the due date only when there is none', () => {
    expect(addToTodayPatch(item({ due: '2026-03-20' }), '2026-03-03')).toEqual({ start: '2026-03-03' });
    expect(addToTodayPatch(item({}), '2026-03-03')).toEqual({ start: '2026-03-03', due: '2026-03-03' });
  });

  it.each([
    [['a'], ' b ', { patch: { tags: ['a', 'b'] }, clear: true }],
    [['a'], 'a', { patch: null, clear: true }],
    [['a'], '   ', { patch: null, clear: false }],
  ])('tags %j plus %j', (tags, text, result) => {
    expect(tagAddPatch(tags, text)).toEqual(result);
  });

  it('toggles dependencies and names their count', () => {
    expect(toggleDependency(undefined, 'b')).toEqual({ deps: ['b'] });
    expect(toggleDependency(['b', 'c'], 'b')).toEqual({ deps: ['c'] });
    expect([undefined, [], ['b'], ['b', 'c']].map(dependencyLabel)).toEqual(['None', 'None', '1 dependency', '2 dependencies']);
  });

  it('asks for subtasks and reports them', () => {
    expect(subtaskPrompt('Ship "it"')).toBe('Break the task "Ship "it"" into 3-6 concrete, actionable subtasks. Return ONLY a short markdown checklist, one subtask per line, no preamble.');
    expect([0, 1, 12].map(subtaskToast)).toEqual(["Couldn't add subtasks", 'Added 1 subtask', 'Added 12 subtasks']);
  });
});
