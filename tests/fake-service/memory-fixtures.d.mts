// Types of the Memory surface's records of the local service.

export const HOSTILE_MESSAGE: string;
export function memorySessions(now: number): Array<Record<string, unknown>>;
export function memoryRisks(): Array<Record<string, unknown>>;
export function memoryVault(now: number): Record<string, { content: Buffer; modified: string }>;
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function addMemoryRecords(data: any, now?: number): any;
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function memorySeed(now: number): any;
