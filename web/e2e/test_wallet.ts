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
//   // the same through the page's sign-in (the wallet's two signatures), where that is the subject
//   await createAccountAndSignIn(page, { through: 'page' });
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
import { randomBytes } from 'node:crypto';
import { fileURLToPath } from 'node:url';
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

/** `connected`: the page was granted the account before (a visit that connected it), so eth_accounts answers it at once. */
export async function installTestWallet(page: Page, options: { privateKey?: Hex; testbed?: string; chains?: number[]; connected?: boolean } = {}): Promise<TestWallet> {
  const privateKey = options.privateKey ?? generatePrivateKey();
  const behaviour: WalletBehaviour = {};
  const requests: TestWallet['requests'] = [];
  const base = `${options.testbed ?? TESTBED}/l1`;
  const chains = Object.fromEntries((options.chains ?? [42161]).map((id) => [id, `${base}/${id}`]));
  const handler = createWalletHandler({ privateKey, rpcUrl: base, chainId: 1, chains, behaviour: () => behaviour, startConnected: options.connected ?? false });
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
 * The page's session key slot, the one a sign-in registers, as the page picks it at load
 * (core/init/page_core_options.ts): the mobile browser's below 768 px of viewport, else the desktop's.
 */
const sessionApiKeyIndex = (page: Page) => ((page.viewportSize()?.width ?? Infinity) < 768 ? 2 : 0);

type SignerFunctions = Record<string, (...args: unknown[]) => Promise<Record<string, unknown>>>;
let signerModule: Promise<SignerFunctions> | undefined;

/** A new trading key (seed and public key), made by the page's own signer module run in Node. */
async function newTradingKey(accountIndex: number, apiKeyIndex: number): Promise<{ seed: string; pk: string }> {
  signerModule ??= (async () => {
    const repo = new URL('../../', import.meta.url);
    const { loadSigner } = (await import(fileURLToPath(new URL('testbed/src/signer_client.ts', repo)))) as { loadSigner(dir: string): Promise<SignerFunctions> };
    return loadSigner(fileURLToPath(new URL('web/public/signer', repo)));
  })();
  const signer = await signerModule;
  const seed = randomBytes(32).toString('hex');
  const { chain_id: chainId } = (await control('/info')) as { chain_id: number };
  const client = await signer._createClient(seed, chainId, accountIndex, 0, apiKeyIndex, true);
  if (typeof client.pk !== 'string' || client.error) throw new Error(`the signer made no key: ${JSON.stringify(client.error ?? client)}`);
  return { seed, pk: client.pk };
}

/**
 * What a browser keeps after a signed-in visit with "remember me": the wallet connection (wagmi's
 * stored state), the last account, and the trading key in the vault's older plaintext form, which
 * the vault takes in (and encrypts) at its first use. Put in place by an init script once per tab,
 * before the page's first load; later loads find what the page itself left.
 */
async function rememberSignIn(page: Page, remembered: { address: string; accountIndex: number; apiKeyIndex: number; signer: { seed: string; pk: string } }): Promise<void> {
  const uid = randomBytes(6).toString('hex').slice(0, 11);
  const connector = { id: TEST_WALLET_RDNS, name: 'Test wallet', type: 'injected', uid };
  const items: Record<string, string> = {
    'wagmi.store': JSON.stringify({ state: { connections: { __type: 'Map', value: [[uid, { accounts: [remembered.address], chainId: 1, connector }]] }, chainId: 1, current: uid }, version: 3 }),
    'wagmi.recentConnectorId': JSON.stringify(TEST_WALLET_RDNS),
    lastL1Address: JSON.stringify(remembered.address),
    quarvel_last_wallet: TEST_WALLET_RDNS,
    lastAccountIndex: String(remembered.accountIndex),
    signature_v5: JSON.stringify({ [remembered.accountIndex]: { [remembered.apiKeyIndex]: remembered.signer } }),
  };
  await page.addInitScript((stored: Record<string, string>) => {
    const MARK = '__quarvelTestSignIn';
    if (window.top !== window || sessionStorage.getItem(MARK)) return;
    sessionStorage.setItem(MARK, '1');
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  }, items);
}

/**
 * Creates an account for a new wallet on the testbed (and a sub-account when its collateral is
 * given) and opens the page signed in, the session's account existing ("Exists"). By default the
 * trading key is registered through the testbed's control API and the browser starts as one that
 * signed in before (wallet connected, key remembered): cases whose subject is not the sign-in skip
 * the wallet's two signatures and the key change. `through: 'page'` signs in as a new user does:
 * the start page connects the wallet and the authentication dialog registers the key.
 */
export async function createAccountAndSignIn(
  page: Page,
  options: {
    collateral?: string;
    path?: string;
    subAccountCollateral?: string;
    /** Runs once the account exists, before the page loads (testbed settings the page reads at start). */
    beforeLoad?: (accountIndex: number) => Promise<unknown>;
    through?: 'testbed' | 'page';
  } = {},
): Promise<{ wallet: TestWallet; accountIndex: number; subAccountIndex: number | null }> {
  const wallet = await installTestWallet(page, { connected: options.through !== 'page' });
  const accountIndex = await createTestbedAccount(wallet.address, options.collateral);
  const subAccountIndex = options.subAccountCollateral ? await createTestbedSubAccount(wallet.address, options.subAccountCollateral) : null;
  await options.beforeLoad?.(accountIndex);
  if (options.through !== 'page') {
    const apiKeyIndex = sessionApiKeyIndex(page);
    const signer = await newTradingKey(accountIndex, apiKeyIndex);
    await control('/accounts/api-keys', { index: accountIndex, api_key_index: apiKeyIndex, public_key: signer.pk });
    // as the page's first key does: a new account moves to the unified trading mode
    await control('/accounts/state', { index: accountIndex, trading_mode: 1 });
    await rememberSignIn(page, { address: wallet.address, accountIndex, apiKeyIndex, signer });
    await page.goto(options.path ?? '/');
    await expect(page.getByTestId('wallet-panel')).toHaveAttribute('data-existence', 'Exists', { timeout: 30_000 });
    return { wallet, accountIndex, subAccountIndex };
  }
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
