export interface AppReport {
  page: string;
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
