// Where an assistant's "open_ids" action takes the workspace. Only that
// action, with a surface word, is acted on; a word the table does not know
// leads home.

import { asText } from './ask-stream';

const ROUTES: Record<string, string> = {
  plan: '/plan',
  documents: '/documents',
  notes: '/notes',
  meetings: '/meetings',
  files: '/files',
  lists: '/lists',
  reports: '/reports',
  search: '/search',
  sessions: '/sessions',
  memory: '/sessions',
  home: '/home',
  ask: '/ask',
};

export interface ActionTarget {
  route: string;
  /** The surface word as sent, for "Opening …". */
  word: string;
}

/** The route an action asks for, or null when it asks for none. */
export function actionTarget(action: { action?: unknown; surface?: unknown; intent?: unknown; title?: unknown }): ActionTarget | null {
  if (!action || action.action !== 'open_ids') return null;
  const word = typeof action.surface === 'string' ? action.surface : '';
  if (!word) return null;
  let route = Object.prototype.hasOwnProperty.call(ROUTES, word) ? ROUTES[word] : '/home';
  if (word === 'documents' && (action.intent === 'new' || asText(action.title) !== '')) route = '/documents?new=1';
  return { route, word };
}
