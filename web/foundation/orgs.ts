// Organisations and the signed-in user: the user's organisations, the active
// one, and the identity the surfaces show. Loaded after every authentication
// check that finds a token or a session.

import { signal } from '@preact/signals';
import { activeOrgId, getActiveOrg, setActiveOrg } from './active-org';
import { apiGet } from './api';
import { flushEverything } from './page-flush';
import { onServiceBack, setReachProbe } from './service-reach';
import { toast } from './toast';

export { ACTIVE_ORG_KEY, activeOrgId, getActiveOrg, orgQuery, setActiveOrg } from './active-org';

/** An organisation as the service sends it, kept whole. */
export interface Org {
  id: string;
  name?: string;
  has_pod?: boolean;
  [field: string]: unknown;
}

export interface UserIdentity {
  id: string;
  name: string;
  email: string;
  role: string;
  initials: string;
}

/** The answer of GET "/api/mobile/me", as read. */
export interface MeResponse {
  user_id?: string;
  email?: string;
  name?: string;
  role?: string;
  orgs?: Org[];
  active_org?: string;
}

export const ME_PATH = '/api/mobile/me';

export const orgList = signal<Org[]>([]);
export const currentUser = signal<UserIdentity>({ id: '', name: '', email: '', role: '', initials: '' });

function str(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/** The name the surfaces greet the user by. */
export function displayName(me: MeResponse): string {
  const name = str(me.name).trim();
  if (name) return name;
  const source = str(me.email) || str(me.user_id);
  const local = source.split('@')[0];
  const words = local.replace(/[._-]+/g, ' ').trim();
  if (!words) return 'there';
  // Words are runs of letters, digits and "_" of any script, so "josé.garcía"
  // reads "José García", not "JoséGarcíA".
  return words.replace(/(^|[^\p{L}\p{N}_])([\p{L}\p{N}_])/gu, (_m, before: string, ch: string) => {
    const upper = ch.toUpperCase();
    return before + (upper.length === 1 ? upper : ch);
  });
}

export function initialsOf(name: string): string {
  const parts = name.split(/\s+/).filter(Boolean);
  if (parts.length === 0) return '·';
  if (parts.length === 1) return parts[0].slice(0, 2).toUpperCase();
  return (parts[0][0] + parts[parts.length - 1][0]).toUpperCase();
}

/** The organisation to make active, or null to keep the stored one. */
export function chooseActiveOrg(orgs: Org[], stored: string, activeOrg: string | undefined): string | null {
  const pod = (o: Org) => o.has_pod === true;
  if (stored && orgs.some((o) => o.id === stored && pod(o))) return stored;
  const firstPod = orgs.find(pod);
  if (firstPod) return firstPod.id;
  if (activeOrg) return activeOrg;
  if (orgs.length > 0 && orgs[0].id) return orgs[0].id;
  return null;
}

/** Takes a "/api/mobile/me" answer into the user, the organisation list and the active organisation. */
export function applyMe(me: MeResponse): void {
  const orgs = Array.isArray(me.orgs) ? me.orgs.filter((o) => o && typeof o.id === 'string') : [];
  orgList.value = orgs;
  const name = displayName(me);
  currentUser.value = {
    id: str(me.user_id),
    name,
    email: str(me.email),
    role: str(me.role),
    initials: initialsOf(name),
  };
  const chosen = chooseActiveOrg(orgs, getActiveOrg(), typeof me.active_org === 'string' ? me.active_org : undefined);
  if (chosen) setActiveOrg(chosen);
  const attempted = takeSwitchAttempt();
  if (attempted && chosen && attempted !== chosen) {
    const wanted = orgs.find((o) => o.id === attempted);
    const kept = orgs.find((o) => o.id === chosen);
    if (wanted) toast(notSwitchedText(wanted, kept ?? { id: chosen }));
  }
}

const orgName = (o: Org) => (typeof o.name === 'string' && o.name ? o.name : o.id);

/** Why a chosen organisation did not become the active one (one without a vault loses to one with). */
export function notSwitchedText(wanted: Org, kept: Org): string {
  return `${orgName(wanted)} has no vault yet, so Lyrvan stays in ${orgName(kept)}`;
}

// The organisation a switch asked for survives the reload that switching
// makes in the tab's session storage, so the next answer can say when the
// choice did not hold.
const SWITCH_ATTEMPT_KEY = 'lyrvan.org.switching';

function session(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

function noteSwitchAttempt(id: string): void {
  try {
    session()?.setItem(SWITCH_ATTEMPT_KEY, id);
  } catch {
    // Without session storage the switch still happens; only the notice is lost.
  }
}

function takeSwitchAttempt(): string {
  try {
    const s = session();
    const id = s?.getItem(SWITCH_ATTEMPT_KEY) ?? '';
    s?.removeItem(SWITCH_ATTEMPT_KEY);
    return id;
  } catch {
    return '';
  }
}

/**
 * Loads "/api/mobile/me"; answers the failure instead of throwing, so the
 * authentication check can tell a rejected token from an unreachable service.
 */
export async function fetchMe(): Promise<{ ok: true } | { ok: false; error: unknown }> {
  try {
    const me = await apiGet<MeResponse>(ME_PATH);
    applyMe(me && typeof me === 'object' ? me : {});
    meLoaded = true;
    return { ok: true };
  } catch (error) {
    return { ok: false, error };
  }
}

// Whether a "/api/mobile/me" answer was taken in this page. A start while the
// service is away leaves the user and organisations unknown; they load as
// soon as the service answers again (the probe asks this very path).
let meLoaded = false;
setReachProbe(fetchMe);
onServiceBack(async () => {
  if (!meLoaded) await fetchMe();
});

/** Loads the user and organisations; a failure leaves every value as it was. */
export async function loadMe(): Promise<void> {
  await fetchMe();
}

function reloadPage(): void {
  if (typeof location !== 'undefined') location.reload();
}

/** How long a switch waits for the registered flushes before it reloads anyway. */
export const SWITCH_FLUSH_LIMIT_MS = 3000;

// Work that must end before the page reloads for another organisation.
export { registerFlush } from './page-flush';

let switching: Promise<void> | null = null;

/**
 * Makes another organisation active and reloads, so every module starts afresh
 * for it. Registered flushes run first, for a few seconds at most, while the
 * old organisation is still the stored one.
 */
export function switchOrg(id: string, reload: () => void = reloadPage): Promise<void> {
  if (!id || id === activeOrgId.value || switching) return switching ?? Promise.resolve();
  switching = flushEverything(SWITCH_FLUSH_LIMIT_MS).then(() => {
    switching = null;
    setActiveOrg(id);
    noteSwitchAttempt(id);
    reload();
  });
  return switching;
}
