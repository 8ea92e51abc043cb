// Every route module of the local service, registered in this order. A later
// module that registers the same method and pattern replaces the earlier
// handler, so an area can take over an endpoint the sample routes answer.
// Add your module to the end of the list.

import identity from './identity.mjs';
import consolePage from './console.mjs';
import account from './account.mjs';
import vault from './vault.mjs';
import work from './work.mjs';
import ingest from './ingest.mjs';
import scopes from './scopes.mjs';
import chat from './chat.mjs';
import projects from './projects.mjs';
import meetings from './meetings.mjs';
import models from './models.mjs';
import workRecords from './work-records.mjs';
import search from './search.mjs';
import convert from './convert.mjs';
import plan from './plan.mjs';
import notes from './notes.mjs';
import exchange from './exchange.mjs';
import extensions from './extensions.mjs';

export const routeModules = [identity, consolePage, account, vault, work, ingest, scopes, chat, projects, meetings, models, workRecords, search, convert, plan, notes, exchange, extensions];
