import { encodeDeployData, encodeFunctionData, parseEther, type Abi, type Hex } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import { artifact, type ContractName } from './artifacts.ts';
import { DEPLOYER, DEPLOYER_KEY, L1_CONTRACTS, MULTICALL_ADDRESS, NAME_RESOLVER_ADDRESS, OPERATOR, OPERATOR_KEY, RELAYER, SOURCE_CONTRACTS } from './addresses.ts';
import type { ChainTx, EvmChain } from './chain.ts';

const FUNDS = parseEther('1000000');
const GAS = 8_000_000n;
const FEE = 2_000_000_000n;

/** Signs a transaction of one of the testbed's keys and mines it at once; throws when it reverts. */
export async function sendAs(chain: EvmChain, key: Hex, tx: { to?: Hex; data: Hex; value?: bigint }): Promise<ChainTx> {
  const account = privateKeyToAccount(key);
  const raw = await account.signTransaction({
    type: 'eip1559',
    chainId: chain.chainId,
    nonce: Number(await chain.nonce(account.address)),
    to: tx.to ?? null,
    data: tx.data,
    value: tx.value ?? 0n,
    gas: GAS,
    maxFeePerGas: FEE,
    maxPriorityFeePerGas: 0n,
  });
  const mined = await chain.sendNow(raw);
  if (mined.mined?.status !== 'success') throw new Error(`testbed L1 set-up transaction ${mined.hash} reverted`);
  return mined;
}

async function deploy(chain: EvmChain, name: ContractName, args: unknown[] = []): Promise<Hex> {
  const a = artifact(name);
  const mined = await sendAs(chain, DEPLOYER_KEY, { data: encodeDeployData({ abi: a.abi, bytecode: a.bytecode, args }) });
  return mined.mined!.contractAddress!;
}

export function call(name: ContractName, functionName: string, args: unknown[] = []): Hex {
  return encodeFunctionData({ abi: artifact(name).abi as Abi, functionName, args });
}

/** Deploys a contract and moves its code to a fixed address (the code's own state stays empty). */
async function deployAt(chain: EvmChain, name: ContractName, address: Hex, args: unknown[] = []): Promise<void> {
  const created = await deploy(chain, name, args);
  await chain.putCode(address, await chain.code(created));
}

async function fundKeys(chain: EvmChain): Promise<void> {
  for (const a of [DEPLOYER, OPERATOR, RELAYER]) await chain.setBalance(a, FUNDS);
}

function expect(name: string, got: Hex, want: Hex): void {
  if (got.toLowerCase() !== want.toLowerCase()) throw new Error(`testbed L1: ${name} deployed at ${got}, expected ${want}`);
}

/** The exchange's L1: tokens, rollup, messaging, gasless depositor, rescue and claim, multicall, name resolver. */
export async function deployMain(chain: EvmChain): Promise<void> {
  await fundKeys(chain);
  const c = L1_CONTRACTS;
  expect('USDC', await deploy(chain, 'USDC'), c.usdc);
  expect('QRV', await deploy(chain, 'QRV'), c.qrv);
  expect('rollup', await deploy(chain, 'ZkQuarvel', [OPERATOR, c.qrv, c.usdc]), c.rollup);
  expect('messaging', await deploy(chain, 'L1CoreMessaging', [c.rollup]), c.messaging);
  expect('gasless depositor', await deploy(chain, 'GaslessDepositor', [c.rollup, c.usdc]), c.gaslessDepositor);
  expect('claim', await deploy(chain, 'TokenClaim'), c.claim);
  expect('rescue', await deploy(chain, 'TokenRescue'), c.rescue);
  await sendAs(chain, DEPLOYER_KEY, { to: c.claim, data: call('TokenClaim', 'setRescuer', [c.rescue]) });
  await deployAt(chain, 'Multicall3', MULTICALL_ADDRESS);
  await deployAt(chain, 'NameResolver', NAME_RESOLVER_ADDRESS, [OPERATOR]);
  await sendAs(chain, OPERATOR_KEY, { to: c.rollup, data: call('ZkQuarvel', 'setMessaging', [c.messaging]) });
}

/** The source chain: USDC, rescue and claim, multicall. */
export async function deploySource(chain: EvmChain): Promise<void> {
  await fundKeys(chain);
  const c = SOURCE_CONTRACTS;
  expect('USDC', await deploy(chain, 'USDC'), c.usdc);
  expect('claim', await deploy(chain, 'TokenClaim'), c.claim);
  expect('rescue', await deploy(chain, 'TokenRescue'), c.rescue);
  await sendAs(chain, DEPLOYER_KEY, { to: c.claim, data: call('TokenClaim', 'setRescuer', [c.rescue]) });
  await deployAt(chain, 'Multicall3', MULTICALL_ADDRESS);
}

/** Any other chain a wallet may switch to: plain transfers, and multicall. */
export async function deployOther(chain: EvmChain): Promise<void> {
  await fundKeys(chain);
  await deployAt(chain, 'Multicall3', MULTICALL_ADDRESS);
}
