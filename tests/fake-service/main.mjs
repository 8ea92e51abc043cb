#!/usr/bin/env node
// Starts the local service on loopback:
//   node tests/fake-service/main.mjs [--port N] [--host 127.0.0.1]
// It prints its address and the sample personal access token; the control
// endpoints (/__control/log, /__control/switches) are on.

import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService } from './server.mjs';
import { startExtensionApp } from './extension-app.mjs';
import { extensionSamples } from './extension-fixtures.mjs';

function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i !== -1 && process.argv[i + 1] ? process.argv[i + 1] : fallback;
}

const port = Number(arg('port', '8787'));
const host = arg('host', '127.0.0.1');
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`invalid --port ${arg('port', '')}`);
  process.exit(2);
}

const service = await startFakeService({ port, host, control: true, quiet: false });
console.log(`local service at ${service.url}`);
console.log(`sample access token: ${SAMPLE_PERSONAL_TOKEN}`);
// The sample organisation's installed marketplace app, on the next port.
const app = await startExtensionApp({ port: port === 0 ? 0 : port + 1, host }).catch((err) => {
  console.error(`the sample marketplace app did not start: ${err.message}`);
  return null;
});
if (app) {
  service.data.extensions = extensionSamples(app.url);
  console.log(`sample marketplace app at ${app.url}`);
}

const stop = () => Promise.all([service.close(), app?.close()]).then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
