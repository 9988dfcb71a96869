// Compiles the testbed's Solidity contracts (contracts/*.sol) into contracts/build/<Contract>.json
// ({abi, bytecode, deployedBytecode}). The output is committed; a second run gives the same bytes.
//   node --import tsx scripts/compile_contracts.ts          writes the files
//   node --import tsx scripts/compile_contracts.ts --check  fails when a committed file differs
import { readFileSync, readdirSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import solc from 'solc';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', 'contracts');
const out = join(root, 'build');

const sources = Object.fromEntries(
  readdirSync(root)
    .filter((f) => f.endsWith('.sol'))
    .sort()
    .map((f) => [f, { content: readFileSync(join(root, f), 'utf8') }]),
);
const input = {
  language: 'Solidity',
  sources,
  settings: {
    evmVersion: 'cancun',
    optimizer: { enabled: true, runs: 200 },
    metadata: { bytecodeHash: 'none' },
    outputSelection: { '*': { '*': ['abi', 'evm.bytecode.object', 'evm.deployedBytecode.object'] } },
  },
};
const output = JSON.parse(solc.compile(JSON.stringify(input))) as {
  errors?: { severity: string; formattedMessage: string }[];
  contracts: Record<string, Record<string, { abi: unknown[]; evm: { bytecode: { object: string }; deployedBytecode: { object: string } } }>>;
};
const errors = (output.errors ?? []).filter((e) => e.severity === 'error');
for (const e of output.errors ?? []) console.error(e.formattedMessage);
if (errors.length) process.exit(1);

const check = process.argv.includes('--check');
let differs = 0;
mkdirSync(out, { recursive: true });
for (const file of Object.keys(output.contracts).sort()) {
  for (const [name, c] of Object.entries(output.contracts[file]).sort(([a], [b]) => a.localeCompare(b))) {
    if (!c.evm.bytecode.object) continue; // interfaces and abstract contracts
    const text = `${JSON.stringify({ contract: name, source: file, compiler: solc.version(), abi: c.abi, bytecode: `0x${c.evm.bytecode.object}`, deployedBytecode: `0x${c.evm.deployedBytecode.object}` }, null, 2)}\n`;
    const path = join(out, `${name}.json`);
    if (check) {
      if (!existsSync(path) || readFileSync(path, 'utf8') !== text) {
        console.error(`${path} is not the compiler's output`);
        differs++;
      }
    } else writeFileSync(path, text);
  }
}
if (differs) process.exit(1);
console.log(check ? 'contracts: build is current' : `contracts: compiled into ${out}`);
