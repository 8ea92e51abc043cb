// Which of the agent's tool calls the user is told about, and how. Silent
// tools are never announced; every other call is listed under "Awaiting
// approval" until the user approves or denies it, unless the user allowed the
// tool always. The answer's stream is never held: the agent runs the call
// whatever the user does with the card, and approving or denying only
// removes the record. Both lists survive a reload.

import { signal } from '@preact/signals';
import { readStoredJson, writeStoredJson } from '../foundation/stored-json';
import { asText } from './ask-stream';

export type ToolRisk = 'destructive' | 'external';

export interface ToolDescription {
  verb: string;
  risk: ToolRisk;
  silent: boolean;
}

const SILENT = new Set(['search_vault', 'read_vault_file', 'list_vault_dir', 'create_task', 'write_vault_file', 'open_ids']);

const ANNOUNCED: Record<string, Omit<ToolDescription, 'silent'>> = {
  delete_vault_file: { verb: 'delete a vault file', risk: 'destructive' },
};

export const RISK_LABELS: Record<ToolRisk, string> = { destructive: 'Destructive', external: 'External action' };

const own = (table: object, key: string) => Object.prototype.hasOwnProperty.call(table, key);

export function describeTool(tool: string): ToolDescription {
  if (SILENT.has(tool)) return { verb: '', risk: 'external', silent: true };
  if (own(ANNOUNCED, tool)) return { ...ANNOUNCED[tool], silent: false };
  return { verb: 'run ' + tool, risk: 'external', silent: false };
}

export const ALLOW_KEY = 'lyrvan.desk.ask.allow';
export const PENDING_KEY = 'lyrvan.desk.ask.pending';

function readAllowed(): string[] {
  const v = readStoredJson(ALLOW_KEY);
  return Array.isArray(v) ? v.filter((t): t is string => typeof t === 'string') : [];
}

/** Tools the user allowed always. */
export const alwaysAllowed = signal<ReadonlySet<string>>(new Set(readAllowed()));

export function isAlwaysAllowed(tool: string): boolean {
  return alwaysAllowed.value.has(tool);
}

export function setAlwaysAllowed(tool: string, on: boolean): void {
  const next = new Set(alwaysAllowed.peek());
  if (on) next.add(tool);
  else next.delete(tool);
  alwaysAllowed.value = next;
  writeStoredJson(ALLOW_KEY, [...next]);
}

export function isAutoApproved(tool: string): boolean {
  return describeTool(tool).silent || alwaysAllowed.peek().has(tool);
}

export interface PendingApproval {
  id: string;
  tool: string;
  summary: string;
  detail?: unknown;
  chatId?: string;
  createdAt: number;
}

/** A stored entry as an approval, or null when it has no id. */
function asApproval(raw: unknown): PendingApproval | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const o = raw as Record<string, unknown>;
  const id = asText(o.id);
  if (!id) return null;
  const entry: PendingApproval = {
    id,
    tool: asText(o.tool) || 'tool',
    summary: asText(o.summary),
    createdAt: typeof o.createdAt === 'number' && Number.isFinite(o.createdAt) ? o.createdAt : 0,
  };
  if (o.detail !== undefined) entry.detail = o.detail;
  if (typeof o.chatId === 'string' && o.chatId) entry.chatId = o.chatId;
  return entry;
}

export function readPendingApprovals(): PendingApproval[] {
  const v = readStoredJson(PENDING_KEY);
  if (!Array.isArray(v)) return [];
  return v.map(asApproval).filter((e): e is PendingApproval => e !== null);
}

/** Announced calls of every conversation, oldest first. */
export const pendingApprovals = signal<readonly PendingApproval[]>(readPendingApprovals());

function storePending(list: readonly PendingApproval[]): void {
  pendingApprovals.value = list;
  writeStoredJson(PENDING_KEY, list);
}

export function addPendingApproval(entry: PendingApproval): void {
  storePending([...pendingApprovals.peek(), entry]);
}

export function removePendingApproval(id: string): void {
  const list = pendingApprovals.peek();
  if (!list.some((e) => e.id === id)) return;
  storePending(list.filter((e) => e.id !== id));
}
