// Extra entry of the test build (see harness.ts): the page's own foundation
// modules, so a test can call them in the running page with
//   await page.evaluate(async () => (await import('/assets/probe.js')).api.apiPost(...))
// It shares the page's chunks, so these are the very module instances the page
// runs. Areas may add their own modules here.

export * as api from '../../web/foundation/api';
export * as auth from '../../web/foundation/auth';
export * as authState from '../../web/foundation/auth-state';
export * as offlineQueue from '../../web/foundation/offline-queue';
export * as orgs from '../../web/foundation/orgs';
export * as pageFlush from '../../web/foundation/page-flush';
export * as routing from '../../web/foundation/routing';
export * as secureStore from '../../web/foundation/secure-store';
export * as workspace from './workspace-probe';
export * as markdown from '../../web/foundation/markdown';
export * as vaultLinks from '../../web/foundation/vault-links';
export * as icons from '../../web/foundation/icons';
export { h as preactH, render as preactRender } from 'preact';
export * as notes from './notes-probe';
export * as openRequests from '../../web/foundation/open-requests';
export * as vaultIndex from '../../web/foundation/vault-index';
export * as createdFiles from '../../web/foundation/created-files';
export * as contextTrail from '../../web/foundation/context-trail';
export * as viewer from './viewer-probe';
export * as streamedMarkdown from '../../web/foundation/streamed-markdown';
export * as plan from '../../web/plan/testing/list-probe';
export * as planViews from '../../web/plan/testing/view-probe';
export * as meetingDiagram from './meeting-diagram-probe';
export * as meetingInsights from '../../web/meetings/insights';
export * as meetingsClient from '../../web/meetings/client';
export * as captureEngine from '../../web/meetings/capture-engine';
export * as transcriptUploads from '../../web/meetings/transcript-uploads';
export * as gantt from '../../web/plan/gantt-view';
export * as meetingView from './meeting-view-probe';
export * as citedMarkdown from '../../web/research/cited-markdown';
export * as workScope from '../../web/foundation/work-scope';
export * as documents from './documents-probe';
