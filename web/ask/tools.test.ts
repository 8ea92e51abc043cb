// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

async function load(stored: Record<string, string> = {}) {
  localStorage.clear();
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  vi.resetModules();
  return import('./tools');
}

beforeEach(() => localStorage.clear());

describe('tool rules', () => {
  it.each([
    ['write_vault_file', true, '', ''],
    ['search_vault', true, '', ''],
    ['open_ids', true, '', ''],
    ['delete_vault_file', false, 'Destructive', 'delete a vault file'],
    ['send_email', false, 'External action', 'run send_email'],
    ['toString', false, 'External action', 'run toString'],
  ])('%s: silent %s, %j, %j', async (tool, silent, risk, verb) => {
    const t = await load();
    const d = t.describeTool(tool);
    expect([d.silent, d.silent ? '' : t.RISK_LABELS[d.risk], d.verb]).toEqual([silent, risk, verb]);
    expect(t.isAutoApproved(tool)).toBe(silent);
  });

  it('keeps the always-allowed set and the pending list across a reload', async () => {
    let t = await load();
    t.setAlwaysAllowed('send_email', true);
    t.addPendingApproval({ id: 't1', tool: 'delete_vault_file', summary: 'Delete x', detail: { path: 'x' }, createdAt: 5 });
    t.addPendingApproval({ id: 't2', tool: 'send_email', summary: '', createdAt: 6 });
    t.removePendingApproval('t2');
    const stored = { ...localStorage } as Record<string, string>;
    t = await load(stored);
    expect(t.isAutoApproved('send_email')).toBe(true);
    expect(t.pendingApprovals.value).toEqual([{ id: 't1', tool: 'delete_vault_file', summary: 'Delete x', detail: { path: 'x' }, createdAt: 5 }]);
    t.setAlwaysAllowed('send_email', false);
    expect(t.isAutoApproved('send_email')).toBe(false);
  });

  it.each([
    ['not json', 'not json'],
    ['{"a":1}', '{"a":1}'],
    ['[1, "x"]', '[null, {"tool":"x"}, {"id":"ok","tool":5,"summary":null,"createdAt":"soon"}]'],
  ])('reads unreadable stored values as empty (allow %s)', async (allow, pending) => {
    const t = await load({ 'lyrvan.desk.ask.allow': allow, 'lyrvan.desk.ask.pending': pending });
    expect(t.isAlwaysAllowed('x')).toBe(allow.includes('"x"'));
    expect(t.pendingApprovals.value).toEqual(pending.includes('"ok"') ? [{ id: 'ok', tool: '5', summary: '', createdAt: 0 }] : []);
  });
});
