export interface AppReport {
  page: string;
  /** One load of a page, and the place of the report among that load's. */
  load?: string;
  seq?: number;
  kind: 'reach' | 'message' | 'kv-answer' | 'unreadable';
  value: any;
}
export interface ExtensionApp {
  url: string;
  reports: AppReport[];
  requests: string[];
  answerStalled(): void;
  close(): Promise<void>;
}
export function startExtensionApp(options?: { port?: number; host?: string }): Promise<ExtensionApp>;
