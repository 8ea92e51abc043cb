// The identity side of the local service: authorisation codes bound to a PKCE
// S256 challenge, access and refresh tokens, console sessions (cookies) and
// personal access tokens. It checks what a real provider checks: known client
// and redirect URI, one-time codes, the verifier against the challenge, a
// refresh token used once (a second use revokes the whole sign-in), expiry.

import { createHash, randomBytes } from 'node:crypto';

export const CLIENTS = {
  'lyrvan-desktop': { redirectUris: ['lyrvan://auth/callback'], grants: ['authorization_code'] },
  'lyrvan-mobile': { redirectUris: [], grants: ['refresh_token'] },
};

export const SESSION_COOKIE = 'lyrvan_session';
/** Token of the sample user a newcomer can paste on the login screen (a fixture value). */
export const SAMPLE_PERSONAL_TOKEN = 'plx_local_sample_token_mira';

const b64url = (buf) => buf.toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
const newToken = (prefix) => prefix + b64url(randomBytes(24));

export function s256(verifier) {
  return b64url(createHash('sha256').update(verifier, 'utf8').digest());
}

export function createIdentity({ userId, orgIds, personalTokens = [SAMPLE_PERSONAL_TOKEN], switches }) {
  const codes = new Map();
  const access = new Map();
  const refresh = new Map();
  const revokedFamilies = new Set();
  const sessions = new Map();
  const personal = new Set(personalTokens);

  function tokenAnswer(family, user) {
    const ttl = switches.accessTokenTtlS;
    const at = newToken('at_');
    const rt = newToken('rt_');
    access.set(at, { user, family, expires: Date.now() + ttl * 1000 });
    refresh.set(rt, { user, family, used: false });
    const answer = { access_token: at, token_type: 'Bearer', expires_in: ttl, user_id: user, org_ids: orgIds };
    if (!switches.omitRefreshToken) answer.refresh_token = rt;
    return answer;
  }

  const oauthError = (status, code, description) => ({ status, body: { error: code, error_description: description } });

  return {
    /** Validates an authorisation request; answers { code } or { error } (shown, never redirected). */
    authorize(q) {
      const client = CLIENTS[q.get('client_id') || ''];
      if (!client || !client.grants.includes('authorization_code')) return { error: 'unknown client_id' };
      const redirectUri = q.get('redirect_uri') || '';
      if (!client.redirectUris.includes(redirectUri)) return { error: 'redirect_uri is not registered for this client' };
      if (q.get('response_type') !== 'code') return { error: 'response_type must be code' };
      const challenge = q.get('code_challenge') || '';
      if (q.get('code_challenge_method') !== 'S256' || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
        return { error: 'a PKCE S256 code_challenge is required' };
      }
      const state = q.get('state') || '';
      if (!state) return { error: 'state is required' };
      const code = newToken('ac_');
      codes.set(code, {
        client: q.get('client_id'), redirectUri, challenge, user: userId, used: false,
        expires: Date.now() + 5 * 60 * 1000,
      });
      return { code, state, redirectUri };
    },

    /** POST /oauth2/token; answers { status, body }. */
    token(form) {
      const grant = form.get('grant_type');
      if (grant === 'authorization_code') {
        const entry = codes.get(form.get('code') || '');
        if (!entry) return oauthError(400, 'invalid_grant', 'unknown code');
        if (entry.used) return oauthError(400, 'invalid_grant', 'code already used');
        entry.used = true; // one attempt per code, whatever its outcome
        if (entry.expires < Date.now()) return oauthError(400, 'invalid_grant', 'code expired');
        if (form.get('client_id') !== entry.client) return oauthError(400, 'invalid_client', 'client_id does not match the code');
        if (form.get('redirect_uri') !== entry.redirectUri) return oauthError(400, 'invalid_grant', 'redirect_uri does not match');
        const verifier = form.get('code_verifier') || '';
        if (!/^[A-Za-z0-9._~-]{43,128}$/.test(verifier) || s256(verifier) !== entry.challenge) {
          return oauthError(400, 'invalid_grant', 'code_verifier does not match the challenge');
        }
        return { status: 200, body: tokenAnswer(newToken('fam_'), entry.user) };
      }
      if (grant === 'refresh_token') {
        const client = CLIENTS[form.get('client_id') || ''];
        if (!client || !client.grants.includes('refresh_token')) return oauthError(401, 'invalid_client', 'client may not refresh');
        const entry = refresh.get(form.get('refresh_token') || '');
        if (!entry) return oauthError(400, 'invalid_grant', 'unknown refresh token');
        if (revokedFamilies.has(entry.family)) return oauthError(400, 'invalid_grant', 'session revoked');
        if (entry.used) {
          // Reuse of a rotated refresh token: treat the sign-in as stolen.
          revokedFamilies.add(entry.family);
          return oauthError(400, 'invalid_grant', 'refresh token reused; session revoked');
        }
        entry.used = true;
        return { status: 200, body: tokenAnswer(entry.family, entry.user) };
      }
      return oauthError(400, 'unsupported_grant_type', 'unsupported grant_type');
    },

    /** The user a request authenticates as: bearer token first, else the session cookie. */
    authenticate(authorization, cookies) {
      const m = /^Bearer (.+)$/.exec(authorization || '');
      if (m) {
        const token = m[1];
        if (personal.has(token)) return { user: userId, via: 'personal-token' };
        const entry = access.get(token);
        if (entry && entry.expires > Date.now() && !revokedFamilies.has(entry.family)) {
          return { user: entry.user, via: 'bearer' };
        }
        return null; // a bad bearer token is refused even with a valid cookie
      }
      const sid = cookies[SESSION_COOKIE];
      if (sid && sessions.has(sid)) return { user: sessions.get(sid).user, via: 'cookie' };
      return null;
    },

    openSession() {
      const sid = newToken('ses_');
      sessions.set(sid, { user: userId });
      return sid;
    },

    /** Makes an access token expire now (tests of refresh paths). */
    expireAccessTokens() {
      for (const entry of access.values()) entry.expires = 0;
    },

    codes, access, refresh, sessions, personal, revokedFamilies,
  };
}
