export const SESSION_COOKIE: string;
export const SAMPLE_PERSONAL_TOKEN: string;
export const CLIENTS: Record<string, { redirectUris: string[]; grants: string[] }>;
export function s256(verifier: string): string;
