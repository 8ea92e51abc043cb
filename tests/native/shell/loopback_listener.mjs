// Listens on a free loopback port, prints the port, and logs every request
// it receives (method and path) to the file named by its argument.
import { appendFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';

const log = process.argv[2];
writeFileSync(log, '');
const server = createServer((req, res) => {
  appendFileSync(log, `${req.method} ${req.url}\n`);
  res.end('reached');
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
