// The splash shown while the authentication state is still being settled.
// Its logo travels inside the page script, so the splash's first frame
// already shows it instead of an empty square while the image file loads.
import logoInline from '../../assets/lyrvan-favicon.png?inline';

export const splashLogoUrl: string = logoInline;

export function BootSplash() {
  return (
    <div class="boot-splash">
      <img
        src={splashLogoUrl}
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
