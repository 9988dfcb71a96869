#!/usr/bin/env node
// Prints the first port of a block of COUNT consecutive ports that are free on 127.0.0.1, picked at
// random in 20000-29999 and proven free by binding each one (then letting go):
//   node scripts/free_ports.mjs COUNT
// A test run takes its servers' ports from such a block, so that two runs on one machine, or a run
// beside a program on the product's ports, never meet.
import { createServer } from 'node:net';

const count = Number(process.argv[2] ?? 1);
if (!Number.isInteger(count) || count < 1 || count > 100) {
  console.error('free_ports: COUNT must be a whole number from 1 to 100');
  process.exit(2);
}

const bind = (port) =>
  new Promise((resolve) => {
    const server = createServer();
    server.once('error', () => resolve(null));
    server.listen({ port, host: '127.0.0.1', exclusive: true }, () => resolve(server));
  });

async function blockAt(base) {
  const held = [];
  try {
    for (let p = base; p < base + count; p++) {
      const server = await bind(p);
      if (!server) return false;
      held.push(server);
    }
    return true;
  } finally {
    await Promise.all(held.map((s) => new Promise((r) => s.close(r))));
  }
}

for (let attempt = 0; attempt < 200; attempt++) {
  const base = 20000 + Math.floor(Math.random() * (10000 - count));
  if (await blockAt(base)) {
    console.log(base);
    process.exit(0);
  }
}
console.error(`free_ports: no block of ${count} free ports found in 20000-29999`);
process.exit(1);
