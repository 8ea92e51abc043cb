export const DEFAULT_APP_ORIGIN: string;
export interface ExtensionData {
  listings: Array<Record<string, unknown>>;
  bundles: Record<string, string>;
  installations: Record<string, Array<Record<string, unknown>>>;
}
export function extensionSamples(appOrigin?: string): ExtensionData;
export function installationOf(slug: string, name: string, url: string, version: string, n: number): Record<string, unknown>;
