import { render } from 'preact';
import { authState, initAuth } from './foundation/auth-state';
import { LoginScreen } from './foundation/login-screen';
import { activeOrgId, currentUser, orgList } from './foundation/orgs';
import { currentRoute, routePath } from './foundation/routing';

// Signed-in view until the workspace shell takes this place.
function SignedIn() {
  const user = currentUser.value;
  const org = orgList.value.find((o) => o.id === activeOrgId.value);
  return (
    <main class="plx-signed-in" data-route={currentRoute.value} style={{ padding: '32px 40px' }}>
      <h1>Hello, {user.name || 'there'}</h1>
      <p class="muted">
        {org ? `Organisation: ${org.name ?? org.id}` : 'No organisation'} · {routePath()}
      </p>
    </main>
  );
}

function App() {
  const state = authState.value;
  if (state === 'booting') return <div class="boot-splash" aria-busy="true" />;
  if (state === 'anon') return <LoginScreen />;
  return <SignedIn />;
}

void initAuth();
render(<App />, document.getElementById('app')!);
