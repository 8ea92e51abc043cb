// Where the service lives. Host names come from the build settings
// (vite.config.ts); a build with an API base (tests, the local sample service)
// points the API, the identity provider and the console at that one origin.

const build: typeof __LYRVAN_BUILD__ =
  typeof __LYRVAN_BUILD__ !== 'undefined'
    ? __LYRVAN_BUILD__
    : { serviceDomain: 'lyrvan.io', webAppHost: 'app.lyrvan.io', apiBase: '', loopback: false };

export const APP_VERSION = '2.20.3';

/** A build for the local sample service, which also admits plain http on loopback. */
export const LOOPBACK_BUILD = build.loopback;

export const SERVICE_DOMAIN = build.serviceDomain;
export const WEBAPP_HOST = build.webAppHost;
/** The marketplace's host name, shown where the page offers to buy from it. */
export const EXCHANGE_HOST = build.exchangeHost || `exchange.${SERVICE_DOMAIN}`;
/** Host of the service's mobile API; a page served from it talks to its own origin. */
export const MOBILE_API_HOST = `mobile.${SERVICE_DOMAIN}`;
/** Host of the service's console (account pages, cookie sign-in). */
export const CONSOLE_HOST = `console.${SERVICE_DOMAIN}`;

/** Prefix of the service's personal access tokens. */
export const PERSONAL_TOKEN_PREFIX = 'plx_';

/** Path of the console's sign-in page below the console origin. */
export const CONSOLE_PATH = '/console';

/** localhost, [::1] or an address of 127.0.0.0/8. */
export function isLoopbackHost(hostname: string): boolean {
  const h = hostname.toLowerCase();
  return h === 'localhost' || h === '[::1]' || /^127(\.\d{1,3}){3}$/.test(h);
}

/**
 * The origin of a service address a user or a setting supplies, or null when it
 * is not a safe one: it must parse as an absolute URL, use https (plain http is
 * admitted for loopback hosts only) and carry no user name or password. Only the
 * origin is kept, so it never ends in "/" and paths appended to it stay paths.
 */
export function normaliseServiceBase(text: string | null | undefined): string | null {
  const raw = (text ?? '').trim();
  if (!raw) return null;
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  if (url.username || url.password) return null;
  if (url.protocol === 'https:') return url.origin;
  if (url.protocol === 'http:' && isLoopbackHost(url.hostname)) return url.origin;
  return null;
}

const buildBase = normaliseServiceBase(build.apiBase);

/** The API origin used when nothing overrides it. */
export const DEFAULT_API_ORIGIN = buildBase ?? `https://${WEBAPP_HOST}`;
/** The identity provider's origin used when nothing overrides it (the web-app origin). */
export const DEFAULT_IDP_ORIGIN = buildBase ?? `https://${WEBAPP_HOST}`;
/** The console's origin used when nothing overrides it. */
export const DEFAULT_CONSOLE_ORIGIN = buildBase ?? `https://${CONSOLE_HOST}`;
