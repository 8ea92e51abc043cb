// Installed marketplace apps ("Pallix IDS" apps) as surfaces of the workspace:
// which installations of the active organisation become navigation entries,
// and what the page tells an app's frame about the organisation, the user and
// the look.
//
// An app's bundle address becomes a frame's `src` and a link's `href` in the
// page that holds the shell's bridge, so it is kept only when it is https (or
// plain http on loopback in a loopback build); `javascript:`, `data:`,
// `blob:` and relative addresses would run or resolve with the page's rights.
// Its slug becomes one segment of "/x/<slug>", unencoded, so it must be one.
import { apiGet } from '../foundation/api';
import { activeOrgId, getActiveOrg } from '../foundation/active-org';
import { newestOnly } from '../foundation/newest-only';
import { currentUser } from '../foundation/orgs';
import { isSafeSegment } from '../foundation/safe-paths';
import { isLoopbackHost, LOOPBACK_BUILD } from '../foundation/service-config';
import { extensionNavItems, extensionNavKey, extensionRoute, type ExtensionSurface } from '../workspace/navigation';

export const LISTINGS_PATH = '/api/exchange/listings?surface=ids';
export const installationsPath = (org: string) => `/api/orgs/${encodeURIComponent(org)}/extensions`;

type Loose = Record<string, unknown>;
const isRecord = (v: unknown): v is Loose => !!v && typeof v === 'object' && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/**
 * An app address the page may load in a frame, link to or show as an image:
 * absolute https, or http on a loopback host in a loopback build. Null for
 * anything else.
 */
export function safeAppAddress(value: unknown, loopback: boolean = LOOPBACK_BUILD): string | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  let url: URL;
  try {
    url = new URL(value); // no base: a relative or scheme-relative address throws
  } catch {
    return null;
  }
  if (url.username || url.password) return null;
  if (url.protocol === 'https:') return value;
  if (url.protocol === 'http:' && loopback && isLoopbackHost(url.hostname)) return value;
  return null;
}

/** A listing's slug, else its id, as text; "" when it has neither. */
export function listingSlug(listing: Loose): string {
  const v = present(listing.slug) ? listing.slug : listing.id;
  return present(v) ? String(v) : '';
}

/** The list of a listings answer: `listings`, else `items`; only records. */
export function listingsOf(answer: unknown): Loose[] {
  if (!isRecord(answer)) return [];
  const list = Array.isArray(answer.listings) ? answer.listings : Array.isArray(answer.items) ? answer.items : [];
  return list.filter(isRecord);
}

/** The navigation entry of one installation, or null when it is not kept. */
export function extensionOf(entry: unknown, listed: ReadonlySet<string>, loopback: boolean = LOOPBACK_BUILD): ExtensionSurface | null {
  if (!isRecord(entry) || !isRecord(entry.installation) || entry.installation.status !== 'enabled') return null;
  const manifest = entry.manifest;
  if (!isRecord(manifest) || !present(manifest.id) || !isRecord(manifest.bundle) || !present(manifest.bundle.url)) return null;
  const bundleUrl = safeAppAddress(String(manifest.bundle.url), loopback);
  if (!bundleUrl) return null;
  const slug = String(present(manifest.slug) ? manifest.slug : manifest.id);
  if (!isSafeSegment(slug) || !listed.has(slug)) return null;
  const extId = String(manifest.id);
  const label = typeof manifest.name === 'string' && manifest.name.trim() !== '' ? manifest.name : slug;
  return { key: extensionNavKey(extId), label, icon: 'apps', route: extensionRoute(slug), slug, extId, bundleUrl, manifest };
}

/** The kept installations of an answer, in its order; one entry per key. */
export function keptExtensions(answer: unknown, listed: ReadonlySet<string> | null, loopback: boolean = LOOPBACK_BUILD): ExtensionSurface[] {
  if (!listed || !isRecord(answer) || !Array.isArray(answer.installations)) return [];
  const out: ExtensionSurface[] = [];
  const keys = new Set<string>();
  for (const entry of answer.installations) {
    const ext = extensionOf(entry, listed, loopback);
    if (ext && !keys.has(ext.key)) {
      keys.add(ext.key);
      out.push(ext);
    }
  }
  return out;
}

// The shell's load at mount, the marketplace's at its mount and the reload
// after an install overlap; only the newest one's answer is applied, so an
// older answer cannot drop an app just installed.
const loads = newestOnly();

/** Fills `extensionNavItems` with the active organisation's installed apps; never fails. */
export async function loadInstalledExtensions(): Promise<void> {
  const ticket = loads.begin();
  const org = getActiveOrg();
  if (!org) {
    extensionNavItems.value = [];
    return;
  }
  const [installs, listings] = await Promise.allSettled([apiGet(installationsPath(org)), apiGet(LISTINGS_PATH)]);
  if (!ticket.current()) return;
  const listed = listings.status === 'fulfilled' ? new Set(listingsOf(listings.value).map(listingSlug).filter(Boolean)) : null;
  extensionNavItems.value = installs.status === 'fulfilled' ? keptExtensions(installs.value, listed) : [];
}

export function extensionByKey(key: string): ExtensionSurface | undefined {
  return extensionNavItems.value.find((ext) => ext.key === key);
}

export function extensionBySlug(slug: string): ExtensionSurface | undefined {
  return extensionNavItems.value.find((ext) => ext.slug === slug);
}

export interface ExtensionMessage {
  lyrvan: true;
  kind: 'lyrvan.org' | 'lyrvan.identity' | 'lyrvan.theme';
  payload: Record<string, string>;
}

function cssToken(style: CSSStyleDeclaration, name: string, fallback: string): string {
  return style.getPropertyValue(name).trim() || style.getPropertyValue(fallback).trim();
}

/**
 * What an app is told, in order: the organisation (when one is active), the
 * user (when signed in with an id) and the look. Nothing else: no token,
 * cookie or header value ever goes to a frame.
 */
export function extensionMessages(): ExtensionMessage[] {
  const out: ExtensionMessage[] = [];
  const org = activeOrgId.peek();
  if (org) out.push({ lyrvan: true, kind: 'lyrvan.org', payload: { id: org } });
  const user = currentUser.peek();
  if (user.id) {
    out.push({
      lyrvan: true,
      kind: 'lyrvan.identity',
      payload: { id: user.id, subject: user.id, name: user.name, email: user.email, role: user.role },
    });
  }
  const root = document.documentElement;
  const style = getComputedStyle(root);
  out.push({
    lyrvan: true,
    kind: 'lyrvan.theme',
    payload: {
      theme: root.getAttribute('data-theme') || 'system',
      accent: cssToken(style, '--accent', '--acc'),
      accentSoft: cssToken(style, '--accent-soft', '--acc-soft'),
    },
  });
  return out;
}

/**
 * Posts the context to a frame's window. The frame's origin is opaque (its
 * sandbox has no same-origin right), so the only target origin that reaches
 * it is "*"; that is why the messages carry nothing private.
 */
export function postExtensionContext(target: Window | null | undefined): void {
  if (!target) return;
  for (const message of extensionMessages()) {
    try {
      target.postMessage(message, '*');
    } catch {
      // A frame that is going away; the next load posts again.
    }
  }
}
