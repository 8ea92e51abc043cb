// The splash shown while the authentication state is still being settled.
import { logoImageUrl } from './shell-icons';

export function BootSplash() {
  return (
    <div class="boot-splash">
      <img
        src={logoImageUrl}
        alt="Lyrvan"
        width={48}
        height={48}
        style={{ width: '48px', height: '48px', borderRadius: '11px', boxShadow: '0 0 18px var(--acc-line)', marginBottom: '14px' }}
      />
      <div class="login-brand">Lyrvan</div>
      <p class="muted">Opening your Lyrvan…</p>
    </div>
  );
}
