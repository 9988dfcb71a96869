import { getContractAddress, keccak256, toBytes, type Hex } from 'viem';
import { privateKeyToAddress } from 'viem/accounts';

/**
 * The testbed's fixed L1 keys and the addresses of what they deploy: the same on every start, so
 * addresses and transaction hashes repeat run to run.
 */

const key = (label: string) => keccak256(toBytes(`quarvel testbed ${label}`));

export const DEPLOYER_KEY = key('deployer');
export const OPERATOR_KEY = key('operator');
export const RELAYER_KEY = key('relayer');
export const DEPLOYER = privateKeyToAddress(DEPLOYER_KEY);
export const OPERATOR = privateKeyToAddress(OPERATOR_KEY);
export const RELAYER = privateKeyToAddress(RELAYER_KEY);

/** The exchange's second chain, where USDC can be sent to intent addresses. */
export const SOURCE_CHAIN_ID = 42161;

/** The usual multicall address, where viem's multicall looks; its code is set directly. */
export const MULTICALL_ADDRESS: Hex = '0xcA11bde05977b3631167028862bE2a173976CA11';
/** Where viem's mainnet ENS look-ups call; the testbed's name resolver's code is set there. */
export const NAME_RESOLVER_ADDRESS: Hex = '0xeeeeeeee14d718c2b47d9923deab1335e144eeee';

/** Deployer nonces of the exchange's L1, in deployment order. */
export const MAIN_DEPLOYMENTS = ['USDC', 'QRV', 'ZkQuarvel', 'L1CoreMessaging', 'GaslessDepositor', 'TokenClaim', 'TokenRescue'] as const;
/** Deployer nonces of the source chain. */
export const SOURCE_DEPLOYMENTS = ['USDC', 'TokenClaim', 'TokenRescue'] as const;

const at = (nonce: number) => getContractAddress({ from: DEPLOYER, nonce: BigInt(nonce) });
const main = (name: (typeof MAIN_DEPLOYMENTS)[number]) => at(MAIN_DEPLOYMENTS.indexOf(name));
const source = (name: (typeof SOURCE_DEPLOYMENTS)[number]) => at(SOURCE_DEPLOYMENTS.indexOf(name));

/** The contracts of the exchange's L1. */
export const L1_CONTRACTS = {
  usdc: main('USDC'),
  qrv: main('QRV'),
  rollup: main('ZkQuarvel'),
  messaging: main('L1CoreMessaging'),
  gaslessDepositor: main('GaslessDepositor'),
  claim: main('TokenClaim'),
  rescue: main('TokenRescue'),
  multicall: MULTICALL_ADDRESS,
  nameResolver: NAME_RESOLVER_ADDRESS,
} as const;

/** The contracts of the source chain. */
export const SOURCE_CONTRACTS = {
  usdc: source('USDC'),
  claim: source('TokenClaim'),
  rescue: source('TokenRescue'),
  multicall: MULTICALL_ADDRESS,
} as const;
