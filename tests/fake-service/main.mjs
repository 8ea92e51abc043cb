#!/usr/bin/env node
// Starts the local service on loopback:
//   node tests/fake-service/main.mjs [--port N] [--host 127.0.0.1]
// It prints its address and the sample personal access token; the control
// endpoints (/__control/log, /__control/switches) are on.

import { SAMPLE_PERSONAL_TOKEN } from './identity.mjs';
import { startFakeService } from './server.mjs';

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

const stop = () => service.close().then(() => process.exit(0));
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
