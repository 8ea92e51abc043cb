// The page's root: the authentication check at mount, then the splash, the
// login screen or the workspace by the authentication state. The theme is
// applied earlier, on the page script's first line, so the first paint has it.
// A signed-in start never needs the login screen: its code loads once the
// check finds nobody signed in (the splash stays until it is here), or ahead
// once the workspace is idle.
import { useLayoutEffect } from 'preact/hooks';
import { authState, initAuth } from '../foundation/auth-state';
import { BootSplash } from './boot-splash';
import { lazyModule } from './lazy-surface';
import { WorkspaceShell } from './workspace-shell';

const login = lazyModule('login screen', () => import('../foundation/login-screen'));
export const preloadLoginScreen = login.preload;

function Login() {
  const code = login.loaded.value;
  if (!code) {
    void login.preload();
    return <BootSplash />;
  }
  return <code.LoginScreen />;
}

export function AppRoot() {
  // Started as the splash is put in place, not a frame later: the token read
  // and what waits on it begin at once.
  useLayoutEffect(() => {
    let stop: (() => void) | null = null;
    let unmounted = false;
    void initAuth().then((end) => {
      if (unmounted) end();
      else stop = end;
    });
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);

  const state = authState.value;
  if (state === 'booting') return <BootSplash />;
  if (state === 'anon') return <Login />;
  return <WorkspaceShell />;
}
