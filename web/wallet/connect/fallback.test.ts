import { describe, expect, it } from 'vitest';
import { fallbackChains, networkTableChains, rpcLists } from './fallback';
import { readBuildSettings } from '../../services/build_settings';

describe('the chains of the fallback connection', () => {
  it('are the EVM chains of the network table on the build network', () => {
    expect(networkTableChains('mainnet').map((c) => c.id)).toEqual([1, 42161, 8453, 5042, 43114, 999]);
    expect(networkTableChains('testnet').map((c) => c.id)).toEqual([1, 421614, 84532, 43113, 998]);
  });

  const chains = networkTableChains('mainnet');
  it.each([
    [
      'testbed build: the L1 at /l1, every other chain at /l1/<id>',
      { l1ChainId: 1, l1RpcUrl: 'http://127.0.0.1:8790/l1', chainRpcUrls: {}, testbedL1Base: 'http://127.0.0.1:8790/l1' },
      { 1: ['http://127.0.0.1:8790/l1'], 42161: ['http://127.0.0.1:8790/l1/42161'], 999: ['http://127.0.0.1:8790/l1/999'] },
    ],
    [
      'real build: configured addresses only, the L1 one first, no chain without one',
      { l1ChainId: 1, l1RpcUrl: 'https://l1.example', chainRpcUrls: { 1: ['https://l1b.example', 'https://l1.example'], 8453: ['https://base.example'] }, testbedL1Base: '' },
      { 1: ['https://l1.example', 'https://l1b.example'], 8453: ['https://base.example'] },
    ],
  ])('%s', (_name, settings, expected) => {
    const lists = rpcLists(chains, settings);
    for (const [id, urls] of Object.entries(expected)) expect(lists.get(Number(id))).toEqual(urls);
    if (settings.testbedL1Base === '') expect([...lists.keys()].sort()).toEqual(Object.keys(expected).map(Number).sort());
    // a chain carries exactly its list, and no public address of a library's chain table
    for (const chain of fallbackChains(chains, lists)) expect(chain.rpcUrls.default.http).toEqual(lists.get(chain.id));
  });

  it.each([
    ['', {}],
    ['1=https://a.example, 1=https://b.example 8453=http://127.0.0.1:9/x', { 1: ['https://a.example', 'https://b.example'], 8453: ['http://127.0.0.1:9/x'] }],
  ])('QUARVEL_CHAIN_RPC_URLS "%s"', (raw, expected) => {
    expect(readBuildSettings({ QUARVEL_CHAIN_RPC_URLS: raw }).chainRpcUrls).toEqual(expected);
  });

  it.each(['1', '=https://a.example', 'x=https://a.example', '0=https://a.example', '1=http://rpc.example', '1=https://user:pw@rpc.example'])(
    'refuses QUARVEL_CHAIN_RPC_URLS "%s"',
    (raw) => {
      expect(() => readBuildSettings({ QUARVEL_CHAIN_RPC_URLS: raw })).toThrow(/QUARVEL_CHAIN_RPC_URLS/);
    },
  );

  it('keeps the outside ids empty by default and refuses malformed ones', () => {
    const defaults = readBuildSettings({});
    expect(defaults.walletKitEnvironmentId).toBe('');
    expect(defaults.walletConnectProjectId).toBe('');
    expect(defaults.testbedL1Base).toBe('http://127.0.0.1:8790/l1');
    expect(readBuildSettings({ QUARVEL_REST_URL: 'https://x.example' }).testbedL1Base).toBe('');
    expect(() => readBuildSettings({ QUARVEL_WALLETCONNECT_PROJECT_ID: 'abc' })).toThrow(/QUARVEL_WALLETCONNECT_PROJECT_ID/);
    expect(() => readBuildSettings({ QUARVEL_WALLET_KIT_ENVIRONMENT_ID: 'not-a-uuid' })).toThrow(/QUARVEL_WALLET_KIT_ENVIRONMENT_ID/);
  });
});
