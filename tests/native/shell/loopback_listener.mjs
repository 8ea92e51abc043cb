// Listens on a free port of 127.0.0.2, prints the port, and logs every
// request it receives (method and path) to the file named by its argument.
// 127.0.0.2 is loopback too, but no source of the page's policy admits it: a
// loopback build admits 127.0.0.1 itself, for the local service and its apps.
import { appendFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';

const log = process.argv[2];
writeFileSync(log, '');
const server = createServer((req, res) => {
  appendFileSync(log, `${req.method} ${req.url}\n`);
  res.end('reached');
});
server.listen(0, '127.0.0.2', () => console.log(server.address().port));
