// The login screen shown while the authentication state is "anon": sign-in
// through the system browser (inside the shell) or the service's console (in
// a browser), and connecting with a pasted access token.

import { signal } from '@preact/signals';
import { apiBase } from './api';
import { appIconUrl, authState, refreshAuthState } from './auth-state';
import { API_BASE_KEY, beginSignIn, CONSOLE_SETTING_KEY, connectWithToken, isDesktopShell } from './auth';
import { lsGet } from './local-storage';
import {
  APP_VERSION,
  CONSOLE_PATH,
  DEFAULT_API_ORIGIN,
  DEFAULT_CONSOLE_ORIGIN,
  normaliseServiceBase,
  PERSONAL_TOKEN_PREFIX,
} from './service-config';

/** The action under way, if any: each shows its own busy text, and every button waits while one runs. */
export type LoginAction = 'signin' | 'continue' | 'connect';
export const loginBusy = signal<LoginAction | null>(null);
export const loginError = signal<string | null>(null);
export const tokenFormOpen = signal(false);
export const tokenText = signal('');
export const baseText = signal('');
export const consoleOpened = signal(false);

export const TOKEN_REJECTED_TEXT = 'The service did not accept this access token.';

/** The service's console page, where a browser session signs in. */
export function consolePageUrl(): string {
  const origin =
    normaliseServiceBase(lsGet(CONSOLE_SETTING_KEY)) ??
    normaliseServiceBase(lsGet(API_BASE_KEY)) ??
    DEFAULT_CONSOLE_ORIGIN;
  return origin + CONSOLE_PATH;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

async function busyWhile(which: LoginAction, action: () => Promise<void>): Promise<void> {
  loginBusy.value = which;
  loginError.value = null;
  try {
    await action();
  } catch (err) {
    loginError.value = messageOf(err);
  } finally {
    loginBusy.value = null;
  }
}

export function signIn(): Promise<void> {
  return busyWhile('signin', async () => {
    if (isDesktopShell()) {
      await beginSignIn();
      return;
    }
    window.open(consolePageUrl(), '_blank', 'noopener');
    consoleOpened.value = true;
  });
}

export function continueAfterConsole(): Promise<void> {
  return busyWhile('continue', () => refreshAuthState());
}

export function connect(reload: () => void = () => location.reload()): Promise<void> {
  const token = tokenText.value.trim();
  if (!token) return Promise.resolve();
  const base = baseText.value.trim();
  return busyWhile('connect', async () => {
    await connectWithToken(token, base || undefined);
    tokenText.value = '';
    const origin = base ? normaliseServiceBase(base) : null;
    if (origin && origin !== apiBase) {
      // The API base is fixed when the page loads: start afresh against the new one.
      reload();
      return;
    }
    await refreshAuthState();
    if (authState.value === 'anon') throw new Error(TOKEN_REJECTED_TEXT);
  });
}

// Opening the token form puts the caret in its first field. A ref function of
// stable identity runs once, when the field appears, not on every render.
function focusWhenShown(el: HTMLInputElement | null): void {
  el?.focus();
}

export function LoginScreen() {
  const running = loginBusy.value;
  const busy = running !== null;
  return (
    <div class="login-screen">
      <div class="login-card">
        <img
          src={appIconUrl}
          width={56}
          height={56}
          alt="Lyrvan"
          style={{ borderRadius: '13px', boxShadow: '0 0 20px var(--acc-line)', marginBottom: '16px' }}
        />
        <div class="login-brand">Lyrvan</div>
        <h1>Your entire Lyrvan, one thought away.</h1>
        <p class="muted">Sign in with your Lyrvan account to open your vault.</p>
        <button type="button" class="btn-primary btn-lg" disabled={busy} onClick={() => void signIn()}>
          {running === 'signin' ? 'Opening browser…' : 'Sign in with Lyrvan'}
        </button>
        {consoleOpened.value && (
          <>
            <p class="muted" style={{ marginTop: '4px' }}>Signed in? Come back to this tab and continue.</p>
            <button type="button" class="btn-ghost btn-lg" disabled={busy} onClick={() => void continueAfterConsole()}>
              {running === 'continue' ? 'Checking…' : "I've signed in — continue"}
            </button>
          </>
        )}
        {loginError.value && <p class="login-err">{loginError.value}</p>}
        <button type="button" class="login-advanced-toggle" onClick={() => (tokenFormOpen.value = !tokenFormOpen.value)}>
          {tokenFormOpen.value ? 'Hide' : 'Connect with an access token'}
        </button>
        {tokenFormOpen.value && (
          <form
            class="login-advanced"
            onSubmit={(e) => {
              e.preventDefault();
              void connect();
            }}
          >
            <p class="muted" style={{ margin: '0 0 6px', fontSize: '12.5px' }}>
              Have a Pallix access token? Paste it to connect directly — no console needed. Create one in the console
              under <b>Pallix tokens</b>.
            </p>
            <label for="login-token">Pallix access token</label>
            <input
              id="login-token"
              ref={focusWhenShown}
              type="password"
              autocomplete="off"
              spellcheck={false}
              placeholder={PERSONAL_TOKEN_PREFIX + '…'}
              value={tokenText.value}
              onInput={(e) => (tokenText.value = (e.currentTarget as HTMLInputElement).value)}
            />
            <label for="login-base">API base (optional)</label>
            <input
              id="login-base"
              type="text"
              inputMode="url"
              autocomplete="off"
              spellcheck={false}
              placeholder={DEFAULT_API_ORIGIN}
              value={baseText.value}
              onInput={(e) => (baseText.value = (e.currentTarget as HTMLInputElement).value)}
            />
            <button type="submit" class="btn-ghost" disabled={busy}>
              {running === 'connect' ? 'Connecting…' : 'Connect'}
            </button>
          </form>
        )}
        <p class="login-foot muted">Lyrvan Desktop v{APP_VERSION}</p>
      </div>
    </div>
  );
}
