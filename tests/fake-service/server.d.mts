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
  /** When the answer was written (epoch ms); absent while it is pending. */
  answeredAt?: number;
  /** The request was parked by a hold. */
  held?: boolean;
  /** Its connection was dropped unanswered (switches.refuseConnections). */
  refused?: boolean;
  /** When the connection closed (epoch ms), and whether that was before the answer was written out. */
  closedAt?: number;
  closedEarly?: boolean;
  via?: string;
  /** For a body over 1 MiB: the bytes written before the client stopped reading (or all). */
  bytesSent?: number;
  /** For a body over 1 MiB: the client closed the connection before the end. */
  cutShort?: boolean;
}

export type PathPattern = string | RegExp | ((path: string) => boolean);

export interface SwitchRule {
  method?: string;
  path: PathPattern;
  /** Query parameters the request must carry with exactly these values. */
  query?: Record<string, string>;
  status?: number;
  headers?: Record<string, string>;
  body?: unknown;
  delayMs?: number;
  times?: number;
}

export interface HoldSpec {
  method?: string;
  path: PathPattern;
  /** Query parameters the request must carry with exactly these values. */
  query?: Record<string, string>;
  /** How many requests to park; every match until stop() when absent. */
  times?: number;
}

export interface Hold {
  readonly id: number;
  readonly parked: Array<{ entry: LoggedRequest; settled: boolean }>;
  /** Resolves with the first `n` parked requests once that many arrived. */
  arrived(n?: number): Promise<LoggedRequest[]>;
  /** Parked requests not yet let go. */
  pending(): number;
  /** Lets the parked request at `index` go on to its route. */
  release(index?: number): void;
  /** Answers the parked request at `index` with `status` and `body`. */
  fail(index?: number, status?: number, body?: unknown): void;
  releaseAll(): void;
  /** Parks nothing more and lets every parked request go. */
  stop(): void;
}

export interface Switches {
  holds: Hold[];
  hold(spec: HoldSpec): Hold;
  latencyMs: number;
  streamChunk: { size: number; delayMs?: number } | null;
  accessTokenTtlS: number;
  omitRefreshToken: boolean;
  /** Drops every connection unanswered, as a stopped service would (control routes excepted). */
  refuseConnections: boolean;
  /** Stops a body over 1 MiB after this many bytes until the client closes (or a reset); null sends it whole. */
  stallLargeBodiesAt: number | null;
  stalled: Set<() => void>;
  rules: SwitchRule[];
  respond(rule: SwitchRule): Switches;
  delay(path: PathPattern, delayMs: number, extra?: Partial<SwitchRule>): Switches;
  rateLimit(path: PathPattern, retryAfter: string | number, extra?: Partial<SwitchRule>): Switches;
  reset(): void;
}

/** Requests in flight per path (preflights left out) and the most seen at once. */
export interface Gauge {
  inFlight(path: string): number;
  /** The most requests of the path in flight at once since the last reset. */
  highest(path: string): number;
  /** Forgets the marks (switches.reset does too); requests still in flight count anew. */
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
  gauge: Gauge;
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
