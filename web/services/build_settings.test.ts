import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { parseEnv } from 'node:util';
import { describe, expect, it } from 'vitest';
import { readBuildSettings, TESTBED_DEFAULT_ORIGIN, TESTBED_INTEGRATORS } from './build_settings';
import { withTestSettings } from './test_settings';

describe('readBuildSettings', () => {
  it('reads the named transfer senders as address lists, none by default, and refuses anything else', () => {
    expect(readBuildSettings({}).transferSenders).toEqual({ competitionRewards: [], referralPayout: [], incentive: [], airdrop: [] });
    const a = `0x${'ab'.repeat(20)}`;
    const b = `0x${'CD'.repeat(20)}`;
    expect(readBuildSettings({ QUARVEL_AIRDROP_SENDERS: ` ${a} ,${b},, `, QUARVEL_INCENTIVE_SENDERS: a }).transferSenders).toMatchObject({ airdrop: [a, b], incentive: [a] });
    expect(() => readBuildSettings({ QUARVEL_REFERRAL_PAYOUT_SENDERS: 'rebates' })).toThrow(/QUARVEL_REFERRAL_PAYOUT_SENDERS/);
  });

  it('points at the local testbed and leaves every outside service off by default', () => {
    const s = readBuildSettings({});
    expect(s.restBaseUrl).toBe(TESTBED_DEFAULT_ORIGIN);
    expect(s.streamUrl).toBe('ws://127.0.0.1:8790/stream');
    expect(s.explorerBaseUrl).toBe(TESTBED_DEFAULT_ORIGIN);
    expect(s.partnerRestBaseUrl).toBe(`${TESTBED_DEFAULT_ORIGIN}/partner`);
    expect(s.analyticsBlockedIds).toEqual([]);
    for (const key of ['translationServiceUrl', 'analyticsToken', 'analyticsApiHost', 'errorReportingDsn', 'captchaScriptUrl',
      'marketCapServiceUrl', 'marketCapFallbackServiceUrl', 'chartingLibraryHost', 'l1ExplorerBase'] as const) {
      expect(s[key], key).toBe('');
    }
    expect(s.selectorDiagnostics).toBe(false);
    expect(Object.values(s.outside).every((v) => v === '')).toBe(true);
    expect(s.publicWebOrigin).toBe('');
  });

  it("uses the testbed's duel escrow account only in the testbed build; elsewhere it must be set", () => {
    expect(readBuildSettings({}).duelEscrowAccount).toBe(900);
    expect(readBuildSettings({ QUARVEL_REST_URL: 'https://api.example' }).duelEscrowAccount).toBeNull();
    expect(readBuildSettings({ QUARVEL_REST_URL: 'https://api.example', QUARVEL_DUEL_ESCROW_ACCOUNT: '12' }).duelEscrowAccount).toBe(12);
    expect(() => readBuildSettings({ QUARVEL_DUEL_ESCROW_ACCOUNT: '-1' })).toThrow(/QUARVEL_DUEL_ESCROW_ACCOUNT/);
  });

  it('takes outside pages and the public origin only as secure addresses', () => {
    const s = readBuildSettings({ QUARVEL_DOCS_URL: 'https://docs.example/', QUARVEL_PUBLIC_ORIGIN: 'https://app.example' });
    expect(s.outside.docs).toBe('https://docs.example');
    expect(s.publicWebOrigin).toBe('https://app.example');
    expect(() => readBuildSettings({ QUARVEL_TERMS_URL: 'javascript:alert(1)' })).toThrow(/QUARVEL_TERMS_URL/);
    expect(() => readBuildSettings({ QUARVEL_STATUS_PAGE_URL: 'http://status.example' })).toThrow(/QUARVEL_STATUS_PAGE_URL/);
    expect(() => readBuildSettings({ QUARVEL_PUBLIC_ORIGIN: 'https://app.example/trade' })).toThrow(/must be an origin/);
  });

  it('leaves the share artwork on the page origin and the post action off by default; takes only secure hosts and a handle', () => {
    expect(readBuildSettings({})).toMatchObject({ cardImageHost: '', xHandle: '', xPostUrl: '' });
    expect(readBuildSettings({ QUARVEL_CARD_IMAGE_HOST: 'https://img.example/', QUARVEL_X_HANDLE: '@quarvel', QUARVEL_X_POST_URL: 'https://x.example/intent/post' }))
      .toMatchObject({ cardImageHost: 'https://img.example', xHandle: '@quarvel', xPostUrl: 'https://x.example/intent/post' });
    expect(() => readBuildSettings({ QUARVEL_CARD_IMAGE_HOST: 'http://img.example' })).toThrow(/QUARVEL_CARD_IMAGE_HOST/);
    expect(() => readBuildSettings({ QUARVEL_X_HANDLE: 'quarvel"><' })).toThrow(/QUARVEL_X_HANDLE/);
  });

  it.each([
    ['true', true],
    [' true ', true],
    ['1', false],
    ['TRUE', false],
  ])('turns selector diagnostics on only for "true" (%j)', (value, on) => {
    expect(readBuildSettings({ QUARVEL_SELECTOR_DIAGNOSTICS: value }).selectorDiagnostics).toBe(on);
  });

  it('derives a secure stream address from an https exchange and trims trailing slashes', () => {
    const s = readBuildSettings({ QUARVEL_REST_URL: 'https://exchange.example/', QUARVEL_EXPLORER_URL: ' ' });
    expect(s.restBaseUrl).toBe('https://exchange.example');
    expect(s.streamUrl).toBe('wss://exchange.example/stream');
    expect(s.explorerBaseUrl).toBe('https://exchange.example');
  });

  it('reads the partner chain address; without one a build for an exchange reads no partner chain', () => {
    const rest = 'https://exchange.example';
    expect(readBuildSettings({ QUARVEL_REST_URL: rest, QUARVEL_PARTNER_REST_URL: ' https://partner.example/ ' }).partnerRestBaseUrl)
      .toBe('https://partner.example');
    for (const blank of [undefined, '', '  ']) {
      expect(readBuildSettings({ QUARVEL_REST_URL: rest + '/', QUARVEL_PARTNER_REST_URL: blank }).partnerRestBaseUrl).toBe('');
    }
  });

  it('lists the testbed integrator only in a build for the local testbed', () => {
    expect(readBuildSettings({}).integrators).toEqual(TESTBED_INTEGRATORS);
    expect(readBuildSettings({ QUARVEL_REST_URL: 'https://exchange.example' }).integrators).toEqual([]);
  });

  it('reads the burn transaction as a hex hash only; none by default', () => {
    const hash = `0x${'ab'.repeat(32)}`;
    expect(readBuildSettings({ QUARVEL_BURN_TX_HASH: ` ${hash} ` }).burnTxHash).toBe(hash);
    expect(readBuildSettings({}).burnTxHash).toBe('');
    for (const bad of ['0x12', `${hash}/../x`, 'javascript:alert(1)']) expect(() => readBuildSettings({ QUARVEL_BURN_TX_HASH: bad }), bad).toThrow(/QUARVEL_BURN_TX_HASH/);
  });

  it('takes explicit addresses as given', () => {
    const s = readBuildSettings({ QUARVEL_STREAM_URL: 'wss://stream.example/stream', QUARVEL_ANALYTICS_TOKEN: 'tok' });
    expect(s.streamUrl).toBe('wss://stream.example/stream');
    expect(s.analyticsToken).toBe('tok');
  });

  it('reads the L1 block explorer for the explorer\'s transaction links: https or loopback, no trailing slash', () => {
    expect(readBuildSettings({ QUARVEL_L1_EXPLORER_URL: 'https://l1.example/' }).l1ExplorerBase).toBe('https://l1.example');
    for (const bad of ['http://l1.example', 'javascript:alert(1)']) expect(() => readBuildSettings({ QUARVEL_L1_EXPLORER_URL: bad }), bad).toThrow(/QUARVEL_L1_EXPLORER_URL/);
  });

  it('reads the layer-2 chain id, 304 (the testbed) by default, and refuses a malformed one', () => {
    expect(readBuildSettings({}).l2ChainId).toBe(304);
    expect(readBuildSettings({ QUARVEL_L2_CHAIN_ID: ' 300 ' }).l2ChainId).toBe(300);
    for (const bad of ['-1', '3.5', '0x130', '4294967296']) {
      expect(() => readBuildSettings({ QUARVEL_L2_CHAIN_ID: bad }), bad).toThrow('QUARVEL_L2_CHAIN_ID');
    }
  });

  it('reads the L1 JSON-RPC, the testbed\'s /l1 by default, and refuses an address that is neither https nor loopback', () => {
    expect(readBuildSettings({}).l1RpcUrl).toBe('http://127.0.0.1:8790/l1');
    expect(readBuildSettings({ QUARVEL_L1_RPC_URL: 'https://rpc.example/v1' }).l1RpcUrl).toBe('https://rpc.example/v1');
    expect(() => readBuildSettings({ QUARVEL_L1_RPC_URL: 'http://rpc.example' })).toThrow(/QUARVEL_L1_RPC_URL/);
  });

  it('names the environment, "mainnet" by default, and refuses an unknown one', () => {
    expect(readBuildSettings({}).env).toBe('mainnet');
    expect(readBuildSettings({ QUARVEL_ENV: ' pexa-testnet ' }).env).toBe('pexa-testnet');
    expect(() => readBuildSettings({ QUARVEL_ENV: 'prod' })).toThrow('QUARVEL_ENV');
  });

  it('leaves token images off by default and takes only https (or loopback) image hosts', () => {
    expect(readBuildSettings({}).tokenImageBase).toBe('');
    expect(readBuildSettings({ QUARVEL_TOKEN_IMAGE_BASE: 'https://img.example/tokens/' }).tokenImageBase).toBe('https://img.example/tokens');
    expect(readBuildSettings({ QUARVEL_TOKEN_IMAGE_BASE: 'http://127.0.0.1:8790/img' }).tokenImageBase).toBe('http://127.0.0.1:8790/img');
    for (const bad of ['http://img.example', 'https://user:pw@img.example', 'img.example']) {
      expect(() => readBuildSettings({ QUARVEL_TOKEN_IMAGE_BASE: bad }), bad).toThrow('QUARVEL_TOKEN_IMAGE_BASE');
    }
  });

  it('reads the deposit networks\' addresses and explorers, none by default, and refuses malformed ones', () => {
    expect(readBuildSettings({}).depositNetworks).toEqual({});
    const usdc = '0x' + 'ab'.repeat(20);
    const config = { base: { usdcAddress: usdc, explorerBase: 'https://scan.example/' }, solana: { usdcAddress: 'EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v' } };
    expect(readBuildSettings({ QUARVEL_DEPOSIT_NETWORKS: JSON.stringify(config) }).depositNetworks).toEqual({
      base: { usdcAddress: usdc, explorerBase: 'https://scan.example' },
      solana: { usdcAddress: 'EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v' },
    });
    for (const bad of [
      '{',
      '[]',
      JSON.stringify({ moon: {} }),
      JSON.stringify({ base: { usdcAddress: '0x12' } }),
      JSON.stringify({ base: { explorerBase: 'javascript:alert(1)' } }),
      JSON.stringify({ base: { explorer: 'https://scan.example' } }),
    ]) {
      expect(() => readBuildSettings({ QUARVEL_DEPOSIT_NETWORKS: bad }), bad).toThrow('QUARVEL_DEPOSIT_NETWORKS');
    }
  });

  it("reads the rescue and claim contracts by chain, the testbed's by default, none for an exchange, and refuses malformed ones", () => {
    const a = `0x${'ab'.repeat(20)}`;
    const b = `0x${'cd'.repeat(20)}`;
    expect(Object.keys(readBuildSettings({}).rescueContracts)).toEqual(['1', '42161']);
    expect(readBuildSettings({ QUARVEL_REST_URL: 'https://exchange.example' }).rescueContracts).toEqual({});
    expect(readBuildSettings({ QUARVEL_RESCUE_CONTRACTS: JSON.stringify({ 8453: { rescue: a, claim: b } }) }).rescueContracts).toEqual({ 8453: { rescue: a, claim: b } });
    for (const bad of ['[1]', '{x', JSON.stringify({ base: { rescue: a, claim: b } }), JSON.stringify({ 1: { rescue: a } }), JSON.stringify({ 1: { rescue: a, claim: b, owner: a } })]) {
      expect(() => readBuildSettings({ QUARVEL_RESCUE_CONTRACTS: bad }), bad).toThrow(/QUARVEL_RESCUE_CONTRACTS/);
    }
  });

  it('reads the translation and analytics hosts as https or loopback addresses, and the blocked ids as a list', () => {
    const s = readBuildSettings({
      QUARVEL_TRANSLATION_URL: 'https://texts.example/',
      QUARVEL_ANALYTICS_URL: 'http://127.0.0.1:24001',
      QUARVEL_ANALYTICS_BLOCKED_IDS: ' 0xAbc , device-9,, ',
    });
    expect([s.translationServiceUrl, s.analyticsApiHost, s.analyticsBlockedIds]).toEqual(['https://texts.example', 'http://127.0.0.1:24001', ['0xAbc', 'device-9']]);
    for (const [key, value] of [['QUARVEL_TRANSLATION_URL', 'http://texts.example'], ['QUARVEL_ANALYTICS_URL', 'https://user:pw@collect.example']]) {
      expect(() => readBuildSettings({ [key]: value })).toThrow(key);
    }
  });

  it('loads the charting library only from a secure or loopback host, with a well-formed integrity hash', () => {
    expect(readBuildSettings({ QUARVEL_CHARTING_LIBRARY_HOST: 'https://assets.example/' }).chartingLibraryHost).toBe('https://assets.example');
    expect(readBuildSettings({ QUARVEL_CHARTING_LIBRARY_HOST: 'http://127.0.0.1:8790' }).chartingLibraryHost).toBe('http://127.0.0.1:8790');
    expect(() => readBuildSettings({ QUARVEL_CHARTING_LIBRARY_HOST: 'http://assets.example' })).toThrow(/QUARVEL_CHARTING_LIBRARY_HOST/);
    expect(readBuildSettings({ QUARVEL_CHARTING_LIBRARY_SRI: 'sha384-oqVuAfXRKap7fdgcCY5uykM6+R9GqQ8K/uxy9rx7HNQlGYl1kPzQho1wx4JwY8wC' }).chartingLibrarySri).toMatch(/^sha384-/);
    expect(readBuildSettings({}).chartingLibrarySri).toBe('');
    expect(() => readBuildSettings({ QUARVEL_CHARTING_LIBRARY_SRI: 'md5-abc' })).toThrow(/QUARVEL_CHARTING_LIBRARY_SRI/);
  });

  it('reads the committed end-to-end settings profile over the default build (a setting it refuses leaves the page blank)', () => {
    // the profile file alone, as the checks' page server reads it (not the QUARVEL_ variables of
    // whatever environment runs this)
    const profile = readFileSync(resolve(__dirname, '../.env.e2e'), 'utf8');
    expect(profile).toMatch(/QUARVEL_X_POST_URL=/);
    const s = readBuildSettings(withTestSettings({}, parseEnv(profile) as Record<string, string>));
    expect(s.xPostUrl).toMatch(/^http:\/\/127\.0\.0\.1:8790\//);
    expect(s.xHandle).toBe('@quarvel_e2e');
    expect([s.social.xAuthOrigin, s.social.xProfileUrl]).toEqual(['https://x-auth.testbed.invalid', 'https://x-profile.testbed.invalid']);
  });
});
