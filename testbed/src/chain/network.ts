import { keccak256, namehash, toBytes, type Hex } from 'viem';
import { privateKeyToAccount } from 'viem/accounts';
import type { Clock } from '../clock.ts';
import type { AccountState, Exchange } from '../exchange.ts';
import { DEPLOYER, DEPLOYER_KEY, L1_CONTRACTS, NAME_RESOLVER_ADDRESS, OPERATOR, OPERATOR_KEY, RELAYER, SOURCE_CHAIN_ID, SOURCE_CONTRACTS } from './addresses.ts';
import { EvmChain } from './chain.ts';
import { call, deployMain, deployOther, deploySource, sendAs } from './deploy.ts';
import { L1Watcher } from './watcher.ts';

/** The test wallet the testbed hands out to the page of the default build (see GET /__testbed/wallet). */
export const LOCAL_WALLET_KEY = keccak256(new TextEncoder().encode('quarvel local test wallet'));

/** At most this many chains besides the exchange's L1 and the source chain are served (POST /l1/<chain id>). */
export const MAX_SIDE_CHAINS = 8;

/** Code reported for an address the control marks as a contract wallet. */
export const CONTRACT_WALLET_CODE: Hex = '0x60006000fd';

/**
 * The testbed's chains: the exchange's L1 (at /l1) with its contracts, the source chain 42161
 * (at /l1/42161) with USDC, and any other chain a wallet switches to, each an in-process EVM.
 */
export class L1Network {
  readonly main: EvmChain;
  readonly source: EvmChain;
  readonly watcher: L1Watcher;
  /** the messaging contract is named in the L1 information while set */
  messagingEnabled = true;
  private readonly others = new Map<number, EvmChain>();

  constructor(
    private readonly exchange: Exchange,
    private readonly clock: Clock,
    readonly chainId = 1,
  ) {
    this.watcher = new L1Watcher(exchange, clock);
    this.main = new EvmChain(chainId, clock, deployMain, async (chain) => {
      for (const acc of exchange.accounts.values()) await this.register(chain, acc);
    });
    this.main.minedListeners.push((tx) => this.watcher.mined(tx));
    this.source = new EvmChain(SOURCE_CHAIN_ID === chainId ? SOURCE_CHAIN_ID + 1 : SOURCE_CHAIN_ID, clock, deploySource);
    exchange.accountListeners.push((acc) => {
      const chain = this.main;
      void chain.exclusive(() => this.register(chain, acc)).catch((e) => console.error(`testbed L1: account ${acc.index} not registered: ${(e as Error).message}`));
    });
  }

  /** Every chain being served. */
  chains(): EvmChain[] {
    return [this.main, this.source, ...this.others.values()];
  }

  /** The chain answering "/l1/<id>", or null for an id that is not a chain id or one too many. */
  chain(id: string | number | undefined): EvmChain | null {
    if (id === undefined) return this.main;
    const text = String(id);
    if (!/^[1-9]\d{0,9}$/.test(text) || Number(text) > 0xffffffff) return null;
    const chainId = Number(text);
    if (chainId === this.main.chainId) return this.main;
    if (chainId === this.source.chainId) return this.source;
    let chain = this.others.get(chainId);
    if (!chain) {
      if (this.others.size >= MAX_SIDE_CHAINS) return null;
      chain = new EvmChain(chainId, this.clock, deployOther);
      this.others.set(chainId, chain);
    }
    return chain;
  }

  reset(): void {
    this.messagingEnabled = true;
    this.watcher.clear();
    void this.main.reset();
    void this.source.reset();
    for (const c of this.others.values()) c.close();
    this.others.clear();
  }

  close(): void {
    for (const c of this.chains()) c.close();
  }

  /** Waits until every chain has finished what it was asked to do so far (set-up included). */
  settled(): Promise<unknown> {
    return Promise.all(this.chains().map((c) => c.exclusive(async () => undefined)));
  }

  localWallet(): { private_key: Hex; address: Hex; chain_id: number } {
    return { private_key: LOCAL_WALLET_KEY, address: privateKeyToAccount(LOCAL_WALLET_KEY).address, chain_id: this.main.chainId };
  }

  /** The deployed contracts' addresses, as the L1 information names them. */
  contractAddresses(): { name: string; address: Hex }[] {
    return [
      { name: 'ZkQuarvelContract', address: L1_CONTRACTS.rollup },
      { name: 'USDCContract', address: L1_CONTRACTS.usdc },
      ...(this.messagingEnabled ? [{ name: 'L1CoreMessagingContract', address: L1_CONTRACTS.messaging }] : []),
    ];
  }

  contracts(): Record<string, unknown> {
    return {
      chain_id: this.main.chainId,
      contracts: L1_CONTRACTS,
      messaging_enabled: this.messagingEnabled,
      source: { chain_id: this.source.chainId, contracts: SOURCE_CONTRACTS },
      keys: { deployer: DEPLOYER, operator: OPERATOR, relayer: RELAYER },
    };
  }

  /** The rollup learns an account the exchange created: its owner, and the owner's master index. */
  private async register(chain: EvmChain, acc: AccountState): Promise<void> {
    const master = acc.account_type === 0 && this.exchange.accountsByAddress(acc.l1_address).find((a) => a.account_type === 0)?.index === acc.index;
    await sendAs(chain, OPERATOR_KEY, { to: L1_CONTRACTS.rollup, data: call('ZkQuarvel', 'registerAccount', [acc.index, acc.l1_address, master]) });
  }

  /** Sets balances of an address: ETH, and USDC and QRV where the chain has them (base units). */
  async setBalances(chain: EvmChain, address: Hex, b: { eth?: bigint; usdc?: bigint; qrv?: bigint }): Promise<void> {
    const usdc = chain === this.main ? L1_CONTRACTS.usdc : chain === this.source ? SOURCE_CONTRACTS.usdc : null;
    const qrv = chain === this.main ? L1_CONTRACTS.qrv : null;
    if (b.usdc !== undefined && !usdc) throw new Error(`chain ${chain.chainId} has no USDC`);
    if (b.qrv !== undefined && !qrv) throw new Error(`chain ${chain.chainId} has no QRV`);
    await chain.exclusive(async () => {
      if (b.eth !== undefined) await chain.setBalance(address, b.eth);
      if (b.usdc !== undefined) await sendAs(chain, DEPLOYER_KEY, { to: usdc!, data: call('USDC', 'setBalance', [address, b.usdc]) });
      if (b.qrv !== undefined) await sendAs(chain, DEPLOYER_KEY, { to: qrv!, data: call('QRV', 'setBalance', [address, b.qrv]) });
    });
  }

  /** Mints USDC (base units) to an address on the exchange's L1, as the faucet's L1 transfer does. */
  async mintUsdc(address: Hex, amount: bigint): Promise<void> {
    await this.main.exclusive(() => sendAs(this.main, DEPLOYER_KEY, { to: L1_CONTRACTS.usdc, data: call('USDC', 'mint', [address, amount]) }));
  }

  /** Mints USDC (base units) to an address on the source chain, as an outside payer's transfer. */
  async mintSourceUsdc(address: Hex, amount: bigint): Promise<void> {
    await this.source.exclusive(() => sendAs(this.source, DEPLOYER_KEY, { to: SOURCE_CONTRACTS.usdc, data: call('USDC', 'mint', [address, amount]) }));
  }

  /** Names an address for the name look-ups (reverse and forward). */
  async setName(name: string, address: Hex): Promise<void> {
    await this.main.exclusive(() => sendAs(this.main, OPERATOR_KEY, { to: NAME_RESOLVER_ADDRESS, data: call('NameResolver', 'setName', [address, name, name ? namehash(name) : keccak256(toBytes(''))]) }));
  }
}
