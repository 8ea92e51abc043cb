// Types of the local service for TypeScript callers (tests, harness, benches).

export interface LoggedRequest {
  at: number;
  method: string;
  path: string;
  query: string;
  url: string;
  headers: Record<string, string>;
  origin: string | null;
  body: string;
  status: number;
  via?: string;
}

export type PathPattern = string | RegExp | ((path: string) => boolean);

export interface SwitchRule {
  method?: string;
  path: PathPattern;
  status?: number;
  headers?: Record<string, string>;
  body?: unknown;
  delayMs?: number;
  times?: number;
  /** The request waits until `release(hold)`. */
  hold?: string;
}

export interface Switches {
  latencyMs: number;
  streamChunk: { size: number; delayMs?: number } | null;
  accessTokenTtlS: number;
  omitRefreshToken: boolean;
  rules: SwitchRule[];
  respond(rule: SwitchRule): Switches;
  delay(path: PathPattern, delayMs: number, extra?: Partial<SwitchRule>): Switches;
  rateLimit(path: PathPattern, retryAfter: string | number, extra?: Partial<SwitchRule>): Switches;
  /** Lets the requests held under `name` go on. */
  release(name: string): void;
  reset(): void;
}

export interface RequestLog {
  entries: LoggedRequest[];
  filter(method: string | null, path?: PathPattern): LoggedRequest[];
  count(method: string | null, path?: PathPattern): number;
  last(method: string | null, path?: PathPattern): LoggedRequest | undefined;
  clear(): void;
}

export interface Identity {
  codes: Map<string, { used: boolean; challenge: string; client: string }>;
  access: Map<string, { user: string; family: string; expires: number }>;
  refresh: Map<string, { user: string; family: string; used: boolean }>;
  sessions: Map<string, { user: string }>;
  personal: Set<string>;
  revokedFamilies: Set<string>;
  openSession(): string;
  expireAccessTokens(): void;
}

export interface FakeService {
  url: string;
  log: RequestLog;
  switches: Switches;
  // The sample data of seed.mjs; route modules give it its meaning.
  data: any; // eslint-disable-line @typescript-eslint/no-explicit-any
  identity: Identity;
  close(): Promise<void>;
  // Route modules attach their own helpers (service.scopes, service.chat, ...).
  [extension: string]: any; // eslint-disable-line @typescript-eslint/no-explicit-any
}

export interface FakeServiceOptions {
  port?: number;
  host?: string;
  /** Origins admitted by CORS; default: loopback origins and the desktop shell's own scheme. */
  pageOrigins?: string[];
  data?: unknown;
  personalTokens?: string[];
  routes?: Array<(r: unknown, service: FakeService) => void>;
  control?: boolean;
  quiet?: boolean;
}

export function startFakeService(options?: FakeServiceOptions): Promise<FakeService>;
export function pathMatches(pattern: PathPattern | undefined, path: string): boolean;
