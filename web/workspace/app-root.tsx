// The page's root: the authentication check at mount, then the splash, the
// login screen or the workspace by the authentication state. The theme is
// applied earlier, on the page script's first line, so the first paint has it.
import { useEffect } from 'preact/hooks';
import { authState, initAuth } from '../foundation/auth-state';
import { LoginScreen } from '../foundation/login-screen';
import { BootSplash } from './boot-splash';
import { WorkspaceShell } from './workspace-shell';

export function AppRoot() {
  useEffect(() => {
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
  if (state === 'anon') return <LoginScreen />;
  return <WorkspaceShell />;
}
