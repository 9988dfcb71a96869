import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Abi, Hex } from 'viem';

/** A compiled contract of testbed/contracts (see scripts/compile_contracts.ts). */
export interface Artifact {
  contract: string;
  abi: Abi;
  bytecode: Hex;
  deployedBytecode: Hex;
}

const BUILD = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'contracts', 'build');

export const CONTRACT_NAMES = ['ZkQuarvel', 'L1CoreMessaging', 'USDC', 'QRV', 'GaslessDepositor', 'Multicall3', 'TokenRescue', 'TokenClaim', 'NameResolver'] as const;
export type ContractName = (typeof CONTRACT_NAMES)[number];

const cache = new Map<ContractName, Artifact>();

export function artifact(name: ContractName): Artifact {
  let a = cache.get(name);
  if (!a) {
    a = JSON.parse(readFileSync(join(BUILD, `${name}.json`), 'utf8')) as Artifact;
    cache.set(name, a);
  }
  return a;
}
