// Addresses of the exchange and of every outside service, fixed at build time from QUARVEL_*
// environment variables. The default build talks only to the local testbed exchange and leaves
// every outside service off, so nothing leaves the machine unless a build is configured for it.
// In that default build, the browser checks may lay a test profile over a few outside services'
// settings when the page starts (test_settings.ts); a build for a real exchange takes none.
import { isEnvironmentName, type EnvironmentName } from '../core/editions/edition';
import type { DepositNetworkConfig } from '../core/init/init_common_package';
import { CHAIN_KEYS } from '../core/state/constants/chains';
import { TESTBED_L1_CONTRACTS } from '../core/state/constants/testbed_l1';
import { testSettings, withTestSettings } from './test_settings';

export const TESTBED_DEFAULT_ORIGIN = 'http://127.0.0.1:8790';
/** The testbed exchange's layer-2 chain id. */
export const TESTBED_L2_CHAIN_ID = 304;

export interface BuildSettings {
  /** REST base of the exchange, e.g. "https://host" (paths "/api/v1/..." are appended). */
  restBaseUrl: string;
  /** WebSocket address of the exchange stream (ends with "/stream"). */
  streamUrl: string;
  /** REST base of the explorer service. */
  explorerBaseUrl: string;
  /** The L1 block explorer whose "/tx/<hash>" pages the explorer links a batch's steps to; empty: hashes shown as text. */
  l1ExplorerBase: string;
  /**
   * REST base of the partner chain (its exchange metrics); empty = no partner read. A build on the
   * local testbed reads the testbed's own partner chain at "/partner"; any other build reads one
   * only when it is configured (reading the main chain twice would count every figure twice).
   */
  partnerRestBaseUrl: string;
  /** The layer-1 transaction that burned the bought-back tokens (linked through `l1ExplorerBase`); empty: no link. */
  burnTxHash: string;
  /** The exchange's escrow account of guild duel stakes; null: not set, no stake is offered. */
  duelEscrowAccount: number | null;
  /**
   * The integrators shown on the statistics page (outside parties' accounts, so configured, never
   * derived): a build on the local testbed lists one group of testbed accounts, any other none.
   */
  integrators: readonly IntegratorGroup[];
  /** Outside services; an empty string means the service is off. */
  translationServiceUrl: string;
  analyticsToken: string;
  /** API host of the analytics service; events are sent only when it and the token are both set. */
  analyticsApiHost: string;
  /** Distinct ids (wallet addresses, device ids) for which no analytics event may be sent. */
  analyticsBlockedIds: string[];
  errorReportingDsn: string;
  captchaScriptUrl: string;
  /** The page's integration key for the captcha service (one line); empty with the service off. */
  captchaApiKey: string;
  /** Addresses the network test sends HEAD requests to; none: the browser's online flag decides. */
  networkProbeUrls: string[];
  marketCapServiceUrl: string;
  marketCapFallbackServiceUrl: string;
  chartingLibraryHost: string;
  /** Subresource-integrity hash the charting library script must match; empty: not checked. */
  chartingLibrarySri: string;
  /** Layer-2 chain id that signing keys are created for. */
  l2ChainId: number;
  /** The edition and network this build is for. */
  env: EnvironmentName;
  /** Base address of the token images; empty: no images. */
  tokenImageBase: string;
  /** USDC addresses and explorer bases of the deposit networks (JSON by chain key); none by default. */
  depositNetworks: DepositNetworkConfig;
  /** Timing of memoised selectors (window.getSelectorStats); only the exact text "true" turns it on. */
  selectorDiagnostics: boolean;
  /** Ethereum JSON-RPC of the exchange's L1 chain (reads, receipts, gas); the testbed's by default. */
  l1RpcUrl: string;
  /** Layer-1 addresses of senders the transfers table names; none by default. */
  transferSenders: { competitionRewards: string[]; referralPayout: string[]; incentive: string[]; airdrop: string[] };
  /** Further Ethereum JSON-RPC addresses by chain id, tried in order after the L1 one (QUARVEL_CHAIN_RPC_URLS). */
  chainRpcUrls: Readonly<Record<number, readonly string[]>>;
  /** The testbed's JSON-RPC base ("/l1"; chain n at "/l1/n"); empty in a build for a real exchange. */
  testbedL1Base: string;
  /** The hosted wallet kit's environment id (a public identifier); empty: no kit is loaded. */
  walletKitEnvironmentId: string;
  /** The WalletConnect project id (a public identifier); empty: no WalletConnect connector. */
  walletConnectProjectId: string;
  /** The outside checkout kit's key for this edition (a public identifier); empty: the kit is off. */
  checkoutKitKey: string;
  /** The gasless depositor and the tokens it takes (L1 chain and the wendmark chain); the testbed's by default. */
  gaslessDeposit: { depositor: string; usdc: string; qrv: string; wendDepositor: string; wendUsdg: string };
  /** Outside pages the navigation bar, side menu and footer link to; empty: no link. */
  outside: {
    status: string;
    docs: string;
    terms: string;
    privacy: string;
    whitepaper: string;
    otherNetwork: string;
    partnerApp: string;
    /** the community chat (announcement texts' DiscordLink, the announcements page) */
    community: string;
    /** the exchange's X page */
    x: string;
    /** store pages of the mobile apps: the smart app banner loads only when one is set */
    appStore: string;
    playStore: string;
  };
  /** Fixed text joined into the referral-use signature (the exchange's referral service knows it). */
  referralSignatureSalt: string;
  /** Origin of the public web application (paths opened outside the desktop shell); empty: none. */
  publicWebOrigin: string;
  /** Host of the share-card artwork (paths under /fe/sharable-card); empty: the page's own origin. */
  cardImageHost: string;
  /** The exchange's X handle and X's post-intent page; both set or the post action is hidden. */
  xHandle: string;
  xPostUrl: string;
  /** The exchange's two-letter marker at the head of read-only tokens. */
  readOnlyTokenMarker: string;
  /** The support bot's deep link (read-only access for support chats); empty: no support chat entry. */
  supportBotUrl: string;
  /** The mobile app's package id and store pages, and the desktop app's download page; empty: not shown. */
  mobileApp: { packageId: string; appStoreUrl: string; playStoreUrl: string; desktopDownloadUrl: string };
  /** The token-rescue contract and the claim contract it pays into, by chain id (QUARVEL_RESCUE_CONTRACTS); the testbed's by default. */
  rescueContracts: Readonly<Record<number, { rescue: `0x${string}`; claim: `0x${string}` }>>;
  /** Referrals, rankings and profiles: outside services (empty: not offered). */
  social: SocialSettings;
}

export interface SocialSettings {
  /** Telegram's share-URL endpoint (QUARVEL_TELEGRAM_SHARE_URL). */
  telegramShareUrl: string;
  /** Exact https origins the affiliate console may open at (QUARVEL_AFFILIATE_CONSOLE_ORIGINS, comma-separated). */
  affiliateConsoleOrigins: string[];
  /** Account indexes of the referral program's payers (QUARVEL_REFERRAL_PAYER_ACCOUNTS); their L1 addresses are the transfer senders' `referralPayout`. */
  referralPayerAccounts: number[];
  /** The exchange's Telegram and Discord channels (the X page is `outside.x`). */
  telegramChannelUrl: string;
  discordChannelUrl: string;
  /** Origin the X authorisation page must be on (QUARVEL_X_AUTH_ORIGIN). */
  xAuthOrigin: string;
  /** Profile pages of X accounts and ENS names: the id or name is appended (QUARVEL_X_PROFILE_URL, QUARVEL_ENS_PROFILE_URL). */
  xProfileUrl: string;
  ensProfileUrl: string;
}

type Env = Record<string, string | boolean | undefined>;

function text(env: Env, key: string, fallback: string): string {
  const value = env[key];
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

/** A chain id setting: a decimal 32-bit unsigned integer; anything else is a broken build. */
function chainId(env: Env, key: string, fallback: number): number {
  const raw = text(env, key, '');
  if (raw === '') return fallback;
  if (!/^\d{1,10}$/.test(raw) || Number(raw) > 0xffffffff) throw new Error(`${key} must be a chain id (0 to 4294967295), got "${raw}"`);
  return Number(raw);
}

function environment(env: Env): EnvironmentName {
  const raw = text(env, 'QUARVEL_ENV', 'mainnet');
  if (!isEnvironmentName(raw)) throw new Error(`QUARVEL_ENV must name an environment (mainnet, testnet, staging, local, wendmark-mainnet, wendmark-testnet, pexa-mainnet, pexa-testnet), got "${raw}"`);
  return raw;
}

const EVM_ADDRESS = /^0x[0-9a-fA-F]{40}$/;
const SOLANA_ADDRESS = /^[1-9A-HJ-NP-Za-km-z]{32,44}$/;

/** A secure absolute address without credentials, or the setting is refused. */
function httpsBase(key: string, value: string): string {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`${key}: "${value}" is not an address`);
  }
  if (url.protocol !== 'https:' || url.username || url.password) throw new Error(`${key}: "${value}" must be an https address without credentials`);
  return value.replace(/\/+$/, '');
}

/** The deposit networks' configuration: {chain key: {usdcAddress?, explorerBase?}}; anything malformed is a broken build. */
/** A comma-separated list of layer-1 addresses; anything else is a broken build. */
function addressList(env: Env, key: string): string[] {
  const list = text(env, key, '')
    .split(',')
    .map((a) => a.trim())
    .filter((a) => a !== '');
  for (const a of list) if (!EVM_ADDRESS.test(a)) throw new Error(`${key} must list layer-1 addresses (0x and 40 hex digits), got "${a}"`);
  return list;
}

function depositNetworks(env: Env): DepositNetworkConfig {
  const key = 'QUARVEL_DEPOSIT_NETWORKS';
  const raw = text(env, key, '');
  if (raw === '') return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    throw new Error(`${key} must be JSON`);
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) throw new Error(`${key} must be an object by chain key`);
  const config: Record<string, { usdcAddress?: string; explorerBase?: string }> = {};
  for (const [chain, value] of Object.entries(parsed)) {
    if (!(CHAIN_KEYS as readonly string[]).includes(chain)) throw new Error(`${key}: unknown chain "${chain}"`);
    const { usdcAddress, explorerBase, ...rest } = (value ?? {}) as Record<string, unknown>;
    if (Object.keys(rest).length > 0) throw new Error(`${key}: unknown field of ${chain}: ${Object.keys(rest).join(', ')}`);
    const entry: { usdcAddress?: string; explorerBase?: string } = {};
    if (usdcAddress !== undefined) {
      const pattern = chain === 'solana' ? SOLANA_ADDRESS : EVM_ADDRESS;
      if (typeof usdcAddress !== 'string' || !pattern.test(usdcAddress)) throw new Error(`${key}: the USDC address of ${chain} is malformed`);
      entry.usdcAddress = usdcAddress;
    }
    if (explorerBase !== undefined) {
      if (typeof explorerBase !== 'string') throw new Error(`${key}: the explorer of ${chain} must be text`);
      entry.explorerBase = httpsBase(`${key} ${chain}`, explorerBase);
    }
    config[chain] = entry;
  }
  return config;
}

/** An image host: https, or http on loopback (the testbed); without credentials. */
function httpsOrLoopback(key: string, value: string): string {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`${key}: "${value}" is not an address`);
  }
  const loopback = url.protocol === 'http:' && (url.hostname === '127.0.0.1' || url.hostname === 'localhost');
  if ((url.protocol !== 'https:' && !loopback) || url.username || url.password) {
    throw new Error(`${key}: "${value}" must be an https (or loopback http) address without credentials`);
  }
  return value.replace(/\/+$/, '');
}

/** An outside service's address: off when blank, else https (or loopback http). */
function optionalHost(env: Env, key: string): string {
  const value = text(env, key, '');
  return value === '' ? '' : httpsOrLoopback(key, value);
}

function streamFromRest(rest: string): string {
  return rest.replace(/^http/, 'ws').replace(/\/+$/, '') + '/stream';
}

/** "<chain id>=<url>" pairs separated by commas or spaces; one chain may have several, in order. */
function chainRpcUrls(env: Env): Record<number, string[]> {
  const key = 'QUARVEL_CHAIN_RPC_URLS';
  const out: Record<number, string[]> = {};
  for (const pair of text(env, key, '').split(/[\s,]+/).filter((p) => p !== '')) {
    const at = pair.indexOf('=');
    const id = pair.slice(0, at);
    if (at < 1 || !/^\d{1,10}$/.test(id) || Number(id) === 0 || Number(id) > 0xffffffff) throw new Error(`${key}: "${pair}" must be <chain id>=<url>`);
    (out[Number(id)] ??= []).push(httpsOrLoopback(key, pair.slice(at + 1)));
  }
  return out;
}

/** An L1 address setting (empty: none). */
function evmAddress(env: Env, key: string, fallback: string): string {
  const value = text(env, key, fallback);
  if (value !== '' && !EVM_ADDRESS.test(value)) throw new Error(`${key} must be a layer-1 address (0x and 40 hex digits)`);
  return value;
}

function publicId(env: Env, key: string, pattern: RegExp, shape: string): string {
  const value = text(env, key, '');
  if (value !== '' && !pattern.test(value)) throw new Error(`${key} must be ${shape}`);
  return value;
}

/** The testbed exchange's escrow account of duel stakes. */
export const TESTBED_DUEL_ESCROW_ACCOUNT = 900;

export interface IntegratorGroup {
  key: string;
  name: string;
  accounts: readonly { chain: 'main' | 'partner'; accountIndex: number }[];
}

/** The testbed's integrator: one account on each chain (the testbed makes up their statistics). */
export const TESTBED_INTEGRATORS: readonly IntegratorGroup[] = [
  { key: 'testbed', name: 'Testbed Integrator', accounts: [{ chain: 'main', accountIndex: 7 }, { chain: 'partner', accountIndex: 7 }] },
];

function burnTxHash(raw: string): string {
  const hash = raw.trim();
  if (hash === '') return '';
  if (!/^0x[0-9a-fA-F]{64}$/.test(hash)) throw new Error('QUARVEL_BURN_TX_HASH must be a transaction hash (0x and 64 hex digits)');
  return hash;
}

function escrowAccount(raw: string): number | null {
  if (raw.trim() === '') return null;
  if (!/^\d{1,15}$/.test(raw.trim())) throw new Error('QUARVEL_DUEL_ESCROW_ACCOUNT must be an account index');
  return Number(raw.trim());
}

export function readBuildSettings(env: Env): BuildSettings {
  const restBaseUrl = text(env, 'QUARVEL_REST_URL', TESTBED_DEFAULT_ORIGIN).replace(/\/+$/, '');
  return {
    restBaseUrl,
    streamUrl: text(env, 'QUARVEL_STREAM_URL', streamFromRest(restBaseUrl)),
    explorerBaseUrl: text(env, 'QUARVEL_EXPLORER_URL', restBaseUrl).replace(/\/+$/, ''),
    l1ExplorerBase: optionalHost(env, 'QUARVEL_L1_EXPLORER_URL').replace(/\/+$/, ''),
    partnerRestBaseUrl: text(env, 'QUARVEL_PARTNER_REST_URL', text(env, 'QUARVEL_REST_URL', '') === '' ? `${restBaseUrl}/partner` : '').replace(/\/+$/, ''),
    integrators: text(env, 'QUARVEL_REST_URL', '') === '' ? TESTBED_INTEGRATORS : [],
    burnTxHash: burnTxHash(text(env, 'QUARVEL_BURN_TX_HASH', '')),
    duelEscrowAccount: escrowAccount(text(env, 'QUARVEL_DUEL_ESCROW_ACCOUNT', text(env, 'QUARVEL_REST_URL', '') === '' ? String(TESTBED_DUEL_ESCROW_ACCOUNT) : '')),
    translationServiceUrl: optionalHost(env, 'QUARVEL_TRANSLATION_URL'),
    analyticsToken: text(env, 'QUARVEL_ANALYTICS_TOKEN', ''),
    analyticsApiHost: optionalHost(env, 'QUARVEL_ANALYTICS_URL'),
    analyticsBlockedIds: text(env, 'QUARVEL_ANALYTICS_BLOCKED_IDS', '')
      .split(',')
      .map((id) => id.trim())
      .filter((id) => id !== ''),
    errorReportingDsn: text(env, 'QUARVEL_ERROR_REPORTING_DSN', ''),
    captchaScriptUrl: (() => {
      // the captcha service's script runs in the page: only from a secure or loopback address
      const url = text(env, 'QUARVEL_CAPTCHA_URL', '');
      return url === '' ? '' : httpsOrLoopback('QUARVEL_CAPTCHA_URL', url);
    })(),
    captchaApiKey: (() => {
      const key = text(env, 'QUARVEL_CAPTCHA_API_KEY', '');
      if (/[\r\n]/.test(key)) throw new Error('QUARVEL_CAPTCHA_API_KEY must be a single line');
      return key;
    })(),
    networkProbeUrls: text(env, 'QUARVEL_NETWORK_PROBE_URLS', '')
      .split(',')
      .map((u) => u.trim())
      .filter((u) => u !== '')
      .map((u) => httpsOrLoopback('QUARVEL_NETWORK_PROBE_URLS', u)),
    marketCapServiceUrl: text(env, 'QUARVEL_MARKET_CAP_URL', ''),
    marketCapFallbackServiceUrl: text(env, 'QUARVEL_MARKET_CAP_FALLBACK_URL', ''),
    // the library's script runs in the page that holds the keys: only from a secure or loopback host
    chartingLibraryHost: optionalHost(env, 'QUARVEL_CHARTING_LIBRARY_HOST'),
    chartingLibrarySri: (() => {
      const sri = text(env, 'QUARVEL_CHARTING_LIBRARY_SRI', '');
      if (sri !== '' && !/^sha(256|384|512)-[A-Za-z0-9+/]+={0,2}$/.test(sri)) throw new Error('QUARVEL_CHARTING_LIBRARY_SRI must be an integrity hash such as sha384-...');
      return sri;
    })(),
    l2ChainId: chainId(env, 'QUARVEL_L2_CHAIN_ID', TESTBED_L2_CHAIN_ID),
    env: environment(env),
    tokenImageBase: (() => {
      const base = text(env, 'QUARVEL_TOKEN_IMAGE_BASE', '');
      return base === '' ? '' : httpsOrLoopback('QUARVEL_TOKEN_IMAGE_BASE', base);
    })(),
    depositNetworks: depositNetworks(env),
    selectorDiagnostics: text(env, 'QUARVEL_SELECTOR_DIAGNOSTICS', '') === 'true',
    l1RpcUrl: httpsOrLoopback('QUARVEL_L1_RPC_URL', text(env, 'QUARVEL_L1_RPC_URL', `${restBaseUrl}/l1`)),
    transferSenders: {
      competitionRewards: addressList(env, 'QUARVEL_COMPETITION_REWARDS_SENDERS'),
      referralPayout: addressList(env, 'QUARVEL_REFERRAL_PAYOUT_SENDERS'),
      incentive: addressList(env, 'QUARVEL_INCENTIVE_SENDERS'),
      airdrop: addressList(env, 'QUARVEL_AIRDROP_SENDERS'),
    },
    chainRpcUrls: chainRpcUrls(env),
    testbedL1Base: text(env, 'QUARVEL_REST_URL', '') === '' ? `${restBaseUrl}/l1` : '',
    walletKitEnvironmentId: publicId(env, 'QUARVEL_WALLET_KIT_ENVIRONMENT_ID', /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i, 'a UUID'),
    walletConnectProjectId: publicId(env, 'QUARVEL_WALLETCONNECT_PROJECT_ID', /^[0-9a-f]{32}$/i, '32 hexadecimal digits'),
    checkoutKitKey: publicId(env, 'QUARVEL_CHECKOUT_KIT_KEY', /^[A-Za-z0-9]{40}$/, '40 letters and digits'),
    gaslessDeposit: {
      depositor: evmAddress(env, 'QUARVEL_GASLESS_DEPOSITOR', text(env, 'QUARVEL_REST_URL', '') === '' ? TESTBED_L1_CONTRACTS.gaslessDepositor : ''),
      usdc: evmAddress(env, 'QUARVEL_GASLESS_USDC', text(env, 'QUARVEL_REST_URL', '') === '' ? TESTBED_L1_CONTRACTS.usdc : ''),
      qrv: evmAddress(env, 'QUARVEL_GASLESS_QRV', text(env, 'QUARVEL_REST_URL', '') === '' ? TESTBED_L1_CONTRACTS.qrv : ''),
      wendDepositor: evmAddress(env, 'QUARVEL_GASLESS_WEND_DEPOSITOR', ''),
      wendUsdg: evmAddress(env, 'QUARVEL_GASLESS_WEND_USDG', ''),
    },
    outside: {
      status: optionalHost(env, 'QUARVEL_STATUS_PAGE_URL'),
      docs: optionalHost(env, 'QUARVEL_DOCS_URL'),
      terms: optionalHost(env, 'QUARVEL_TERMS_URL'),
      privacy: optionalHost(env, 'QUARVEL_PRIVACY_URL'),
      whitepaper: optionalHost(env, 'QUARVEL_WHITEPAPER_URL'),
      otherNetwork: optionalHost(env, 'QUARVEL_OTHER_NETWORK_URL'),
      partnerApp: optionalHost(env, 'QUARVEL_PARTNER_APP_URL'),
      community: optionalHost(env, 'QUARVEL_COMMUNITY_URL'),
      x: optionalHost(env, 'QUARVEL_X_URL'),
      appStore: optionalHost(env, 'QUARVEL_APP_STORE_URL'),
      playStore: optionalHost(env, 'QUARVEL_PLAY_STORE_URL'),
    },
    referralSignatureSalt: text(env, 'QUARVEL_REFERRAL_SIGNATURE_SALT', 'quarvel-referral-v1'),
    publicWebOrigin: (() => {
      const origin = optionalHost(env, 'QUARVEL_PUBLIC_ORIGIN');
      if (origin !== '' && new URL(origin).origin !== origin) throw new Error(`QUARVEL_PUBLIC_ORIGIN must be an origin (scheme and host only), got "${origin}"`);
      return origin;
    })(),
    cardImageHost: optionalHost(env, 'QUARVEL_CARD_IMAGE_HOST'),
    xHandle: publicId(env, 'QUARVEL_X_HANDLE', /^@[A-Za-z0-9_]{1,15}$/, 'an X handle such as @name'),
    xPostUrl: optionalHost(env, 'QUARVEL_X_POST_URL'),
    readOnlyTokenMarker: (() => {
      const marker = text(env, 'QUARVEL_READ_ONLY_TOKEN_MARKER', 'ro');
      if (!/^[a-z]{2}$/.test(marker)) throw new Error(`QUARVEL_READ_ONLY_TOKEN_MARKER must be two lower-case letters, got "${marker}"`);
      return marker;
    })(),
    supportBotUrl: optionalHost(env, 'QUARVEL_SUPPORT_BOT_URL'),
    mobileApp: {
      packageId: publicId(env, 'QUARVEL_MOBILE_APP_PACKAGE_ID', /^[A-Za-z][\w]*(\.[A-Za-z][\w]*)+$/, 'a package id such as com.example.app'),
      appStoreUrl: optionalHost(env, 'QUARVEL_APP_STORE_URL'),
      playStoreUrl: optionalHost(env, 'QUARVEL_PLAY_STORE_URL'),
      desktopDownloadUrl: optionalHost(env, 'QUARVEL_DESKTOP_DOWNLOAD_URL'),
    },
    rescueContracts: rescueContracts(env),
    social: socialSettings(env),
  };
}

/** An exact https origin (scheme, host and port only); anything else is a broken build. */
function httpsOrigin(key: string, value: string): string {
  const base = httpsBase(key, value);
  if (new URL(base).origin !== base) throw new Error(`${key} must list origins (https, host and port only), got "${value}"`);
  return base;
}

function socialSettings(env: Env): SocialSettings {
  const list = (key: string) =>
    text(env, key, '')
      .split(',')
      .map((v) => v.trim())
      .filter((v) => v !== '');
  const https = (key: string) => {
    const value = text(env, key, '');
    return value === '' ? '' : httpsBase(key, value);
  };
  const xAuth = text(env, 'QUARVEL_X_AUTH_ORIGIN', '');
  return {
    telegramShareUrl: https('QUARVEL_TELEGRAM_SHARE_URL'),
    affiliateConsoleOrigins: list('QUARVEL_AFFILIATE_CONSOLE_ORIGINS').map((o) => httpsOrigin('QUARVEL_AFFILIATE_CONSOLE_ORIGINS', o)),
    referralPayerAccounts: list('QUARVEL_REFERRAL_PAYER_ACCOUNTS').map((a) => {
      if (!/^\d{1,15}$/.test(a)) throw new Error(`QUARVEL_REFERRAL_PAYER_ACCOUNTS must list account indexes, got "${a}"`);
      return Number(a);
    }),
    telegramChannelUrl: https('QUARVEL_TELEGRAM_CHANNEL_URL'),
    discordChannelUrl: https('QUARVEL_DISCORD_CHANNEL_URL'),
    xAuthOrigin: xAuth === '' ? '' : httpsOrigin('QUARVEL_X_AUTH_ORIGIN', xAuth),
    xProfileUrl: https('QUARVEL_X_PROFILE_URL'),
    ensProfileUrl: https('QUARVEL_ENS_PROFILE_URL'),
  };
}

/** {"<chain id>": {"rescue": address, "claim": address}}; anything malformed is a broken build. */
function rescueContracts(env: Env): BuildSettings['rescueContracts'] {
  const key = 'QUARVEL_RESCUE_CONTRACTS';
  const raw = text(env, key, '');
  if (raw === '') {
    if (text(env, 'QUARVEL_REST_URL', '') !== '') return {};
    const { rescue, claim } = TESTBED_L1_CONTRACTS;
    return { 1: { rescue: rescue[1], claim: claim[1] }, 42161: { rescue: rescue[42161], claim: claim[42161] } };
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    throw new Error(`${key} is not JSON`);
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) throw new Error(`${key} must be an object by chain id`);
  const out: Record<number, { rescue: `0x${string}`; claim: `0x${string}` }> = {};
  for (const [id, entry] of Object.entries(parsed as Record<string, unknown>)) {
    if (!/^\d{1,10}$/.test(id) || Number(id) === 0) throw new Error(`${key}: "${id}" is not a chain id`);
    const { rescue, claim, ...rest } = (entry ?? {}) as Record<string, unknown>;
    if (Object.keys(rest).length > 0) throw new Error(`${key}: unknown field of ${id}: ${Object.keys(rest).join(', ')}`);
    if (typeof rescue !== 'string' || !EVM_ADDRESS.test(rescue) || typeof claim !== 'string' || !EVM_ADDRESS.test(claim)) {
      throw new Error(`${key}: the rescue and claim addresses of ${id} are malformed`);
    }
    out[Number(id)] = { rescue: rescue as `0x${string}`, claim: claim as `0x${string}` };
  }
  return out;
}

// The browser checks' settings profiles are laid over the build's own values here, before any
// module reads them, and only in a build on the local testbed (test_settings.ts says how).
export const buildSettings: BuildSettings = readBuildSettings(withTestSettings(import.meta.env as Env, testSettings));
