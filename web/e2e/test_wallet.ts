// The test wallet of the browser tests: an EIP-1193 provider put into the page before its scripts
// run (an init script) and announced over EIP-6963; every request goes through an exposed binding
// to Node, where the private key stays and viem signs. Chain reads and raw transactions go to the
// testbed's Ethereum JSON-RPC at /l1.
//
// Use from any spec:
//
//   import { createAccountAndSignIn, installTestWallet } from './test_wallet';
//
//   // a new account on the testbed, the wallet connected and a trading key registered;
//   // answers the wallet (address, key, requests, behaviour) and the account index
//   const { wallet, accountIndex } = await createAccountAndSignIn(page);
//
//   // or step by step
//   const wallet = await installTestWallet(page);          // before page.goto
//   wallet.behaviour.reject = true;                         // 4001 on the next signature
//   wallet.behaviour.contractWallet = true;                 // text signatures do not recover
//   wallet.behaviour.signEmpty / .delayMs                   // empty signature, slow wallet
//   wallet.behaviour.refuseSwitch = true                    // 4001 on network switches
//   await wallet.emit('accountsChanged', [])                // a change made in the wallet itself
//
//   // chains besides 1 the wallet can switch to (each at the testbed's /l1/<id>; default: the testbed's
//   // second chain 42161; others: 4902)
//   await installTestWallet(page, { chains: [42161] });
//   await setL1Balance(wallet.address, '0');                // no gas on L1
//
// The page must be the default (testbed) build; the wallet appears as "Test wallet" with the rdns
// `dev.quarvel.test-wallet` and is connected by the start page's button `connect-dev.quarvel.test-wallet`.
import type { Page } from '@playwright/test';
import { generatePrivateKey } from 'viem/accounts';
import type { Hex } from 'viem';
import { installInjectedWallet } from '../wallet/test_wallet/injected_provider';
import { createWalletHandler, personalSignText, type WalletBehaviour } from '../wallet/test_wallet/wallet_handler';
import { expect } from './fixtures';
import { TESTBED } from './ports';

/** This worker's testbed (see ports.ts). */
export { TESTBED };

export const TEST_WALLET_RDNS = 'dev.quarvel.test-wallet';
const BINDING = '__quarvelTestWallet';

export interface TestWallet {
  address: Hex;
  privateKey: Hex;
  /** Change at any time; read on every request. */
  behaviour: WalletBehaviour;
  /** Every request the page made, in order. */
  requests: { method: string; params: unknown }[];
  /** The texts the page asked the wallet to sign. */
  signedTexts(): string[];
  /** The wallet's current chain. */
  chainId(): number;
  /** Emits a provider event to the page (a change made in the wallet itself). */
  emit(event: 'accountsChanged' | 'chainChanged', value: unknown): Promise<void>;
}

export async function installTestWallet(page: Page, options: { privateKey?: Hex; testbed?: string; chains?: number[] } = {}): Promise<TestWallet> {
  const privateKey = options.privateKey ?? generatePrivateKey();
  const behaviour: WalletBehaviour = {};
  const requests: TestWallet['requests'] = [];
  const base = `${options.testbed ?? TESTBED}/l1`;
  const chains = Object.fromEntries((options.chains ?? [42161]).map((id) => [id, `${base}/${id}`]));
  const handler = createWalletHandler({ privateKey, rpcUrl: base, chainId: 1, chains, behaviour: () => behaviour });
  await page.exposeBinding(BINDING, async (_source, payload: { method: string; params?: unknown }) => {
    requests.push({ method: payload.method, params: payload.params });
    return handler.handle(payload);
  });
  await page.addInitScript(installInjectedWallet, { bindingName: BINDING, uuid: 'quarvel-test-wallet', name: 'Test wallet', rdns: TEST_WALLET_RDNS, icon: 'data:,' });
  return {
    address: handler.address,
    privateKey,
    behaviour,
    requests,
    signedTexts: () => requests.filter((r) => r.method === 'personal_sign').map((r) => personalSignText(r.params) ?? ''),
    chainId: () => handler.chainId(),
    emit: async (event, value) => {
      await page.evaluate(([name, e, v]) => (window as unknown as Record<string, (e: string, v: unknown) => void>)[name]!(e, v), [`${BINDING}Emit`, event, value] as const);
    },
  };
}

/** A call of the worker's testbed control API (GET without a body, else POST); refusals throw. */
export async function control(path: string, body?: unknown, method = body === undefined ? 'GET' : 'POST'): Promise<any> {
  const res = await fetch(`${TESTBED}/__testbed${path}`, {
    method,
    ...(body !== undefined ? { headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) } : {}),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`testbed ${path}: ${JSON.stringify(json)}`);
  return json;
}

/** A new account on the testbed for the address (collateral in USDC, default 10,000). */
export async function createTestbedAccount(address: string, collateral?: string): Promise<number> {
  return (await control('/accounts', { l1_address: address, ...(collateral ? { collateral } : {}) })).account.index;
}

/** A sub-account of the address on the testbed (collateral in USDC). */
export async function createTestbedSubAccount(address: string, collateral: string): Promise<number> {
  return (await control('/accounts', { l1_address: address, account_type: 1, collateral })).account.index;
}

export const setL1Balance = (address: string, wei: string) => control('/l1/balance', { address, wei });
export const setL1Code = (address: string, code: string) => control('/l1/code', { address, code });
export const setGeoBlocked = (blocked: boolean) => control('/geo', { blocked });
export const accountState = (index: number) => control(`/accounts/state?index=${index}`);

/** Connects the installed wallet on the start page. */
export async function connectTestWallet(page: Page): Promise<void> {
  await page.getByTestId(`connect-${TEST_WALLET_RDNS}`).click();
  await expect(page.getByTestId('wallet-address')).toBeVisible({ timeout: 15_000 });
}

/**
 * Creates an account for a new wallet on the testbed (and a sub-account when its collateral is
 * given), opens the start page, connects the wallet and registers a trading key through the
 * authentication dialog (two wallet signatures). Ends with the session's account existing ("Exists").
 */
export async function createAccountAndSignIn(
  page: Page,
  options: {
    collateral?: string;
    path?: string;
    subAccountCollateral?: string;
    /** Runs once the account exists, before the page loads (testbed settings the page reads at start). */
    beforeLoad?: (accountIndex: number) => Promise<unknown>;
  } = {},
): Promise<{ wallet: TestWallet; accountIndex: number; subAccountIndex: number | null }> {
  const wallet = await installTestWallet(page);
  const accountIndex = await createTestbedAccount(wallet.address, options.collateral);
  const subAccountIndex = options.subAccountCollateral ? await createTestbedSubAccount(wallet.address, options.subAccountCollateral) : null;
  await options.beforeLoad?.(accountIndex);
  await page.goto(options.path ?? '/');
  await connectTestWallet(page);
  // limits for a machine busy with other builds: there the account lookup, the nonce, the key change
  // and its confirmation have taken 10 to 25 s each (they take about a second when it is quiet)
  const dialog = page.getByTestId('authentication-dialog');
  await expect(dialog).toBeVisible({ timeout: 30_000 });
  await page.getByTestId('auth-main-button').click();
  await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 60_000 });
  await expect(dialog).toBeHidden();
  return { wallet, accountIndex, subAccountIndex };
}

/** Places a market order from the trade page's order form (long or short, size in base) and confirms it. */
export async function placeMarketOrder(page: Page, side: 'long' | 'short', size: string): Promise<void> {
  await page.getByTestId('order-type-tab-market').click();
  await page.getByTestId(`order-form-side-${side}`).click();
  await page.getByTestId('order-form-size').fill(size);
  await expect(page.getByTestId('place-order-button')).toBeEnabled({ timeout: 10_000 });
  await page.getByTestId('place-order-button').click();
  await page.getByTestId('confirm-order-button').click();
}
