#!/usr/bin/env node
// Holds the product's fixed ports for the length of a test run, so that a test which binds one of
// them fails at once (EADDRINUSE) instead of meeting another run, `make run` or a left-over server:
//   node scripts/hold_ports.mjs PORT...
// Each port is bound on every address (IPv4 and IPv6). A port already in use is named and left
// alone. Prints one line once every port is settled, then holds them until it is ended.
import { createServer } from 'node:net';

const ports = process.argv.slice(2).map(Number);
if (ports.length === 0 || ports.some((p) => !Number.isInteger(p) || p < 1 || p > 65535)) {
  console.error('hold_ports: give one or more port numbers');
  process.exit(2);
}

const held = [];
const busy = [];
for (const port of ports) {
  const ok = await new Promise((resolve) => {
    const server = createServer((socket) => socket.destroy());
    server.once('error', () => resolve(false));
    server.listen({ port, exclusive: true }, () => {
      held.push(server);
      resolve(true);
    });
  });
  if (!ok) busy.push(port);
}
if (held.length === 0) setInterval(() => {}, 1 << 30);
const heldPorts = ports.filter((p) => !busy.includes(p));
console.log(
  `ports held for the run: ${heldPorts.join(', ') || 'none'}` +
    (busy.length ? `; in use by another program, so not checked: ${busy.join(', ')}` : ''),
);
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => process.exit(0));
// stays alive through its servers until the run ends it
