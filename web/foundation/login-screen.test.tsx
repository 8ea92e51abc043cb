// @vitest-environment jsdom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { baseText, consoleOpened, LoginScreen, loginBusy, loginError, tokenFormOpen } from './login-screen';

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
  act(() => render(<LoginScreen />, root));
});
afterEach(() => {
  act(() => render(null, root));
  root.remove();
  for (const [s, v] of [[loginBusy, null], [loginError, null], [tokenFormOpen, false], [consoleOpened, false], [baseText, '']] as const) {
    (s as { value: unknown }).value = v;
  }
  vi.restoreAllMocks();
});

const texts = () => [...root.querySelectorAll('.login-card > *')].map((el) => el.textContent);
const button = (text: string) => [...root.querySelectorAll('button')].find((b) => b.textContent === text)!;

describe('LoginScreen', () => {
  it('shows its texts in order, the console step and the token form on demand', () => {
    const img = root.querySelector('img')!;
    expect(img.getAttribute('alt')).toBe('Lyrvan');
    expect(img.getAttribute('src')).toMatch(/lyrvan-favicon.*\.png$/);
    expect(texts()).toEqual([
      '', 'Lyrvan', 'Your entire Lyrvan, one thought away.', 'Sign in with your Lyrvan account to open your vault.',
      'Sign in with Lyrvan', 'Connect with an access token', 'Lyrvan Desktop v2.20.3',
    ]);
    act(() => {
      consoleOpened.value = true;
      loginError.value = 'could not open the browser';
    });
    act(() => button('Connect with an access token').click());
    expect(texts()).toEqual([
      '', 'Lyrvan', 'Your entire Lyrvan, one thought away.', 'Sign in with your Lyrvan account to open your vault.',
      'Sign in with Lyrvan', 'Signed in? Come back to this tab and continue.', "I've signed in — continue",
      'could not open the browser', 'Hide',
      'Have a Pallix access token? Paste it to connect directly — no console needed. Create one in the console under Pallix tokens.'
        + 'Pallix access tokenAPI base (optional)Connect',
      'Lyrvan Desktop v2.20.3',
    ]);
    const [token, base] = root.querySelectorAll('input');
    expect(token.placeholder).toBe('plx_…');
    expect(token.type).toBe('password'); // a pasted secret is not shown on screen
    expect(document.activeElement).toBe(token); // opening the form puts the caret in the token field
    expect(base.placeholder).toBe('https://app.lyrvan.io');
    expect(root.querySelector('.login-advanced b')!.textContent).toBe('Pallix tokens');
  });

  it('shows the busy text of the action under way only, with every button disabled', () => {
    const cases = [
      ['signin', ['Opening browser…', "I've signed in — continue", 'Connect']],
      ['continue', ['Sign in with Lyrvan', 'Checking…', 'Connect']],
      ['connect', ['Sign in with Lyrvan', "I've signed in — continue", 'Connecting…']],
    ] as const;
    act(() => {
      consoleOpened.value = true;
      tokenFormOpen.value = true;
    });
    const actions = () => [...root.querySelectorAll<HTMLButtonElement>('.btn-primary, .btn-ghost')];
    for (const [running, labels] of cases) {
      act(() => {
        loginBusy.value = running;
      });
      expect(actions().map((b) => [b.textContent, b.disabled])).toEqual(labels.map((l) => [l, true]));
    }
    act(() => {
      loginBusy.value = null;
    });
    expect(actions().map((b) => [b.textContent, b.disabled])).toEqual([
      ['Sign in with Lyrvan', false], ["I've signed in — continue", false], ['Connect', false],
    ]);
  });
});
