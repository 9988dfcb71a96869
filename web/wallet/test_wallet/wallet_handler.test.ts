import { describe, expect, it } from 'vitest';
import { generatePrivateKey, privateKeyToAccount } from 'viem/accounts';
import { recoverTypedDataAddress } from 'viem';
import { createWalletHandler, type WalletBehaviour } from './wallet_handler';

function handler(behaviour: WalletBehaviour = {}) {
  const sent: { url: string; method: string }[] = [];
  const key = generatePrivateKey();
  const h = createWalletHandler({
    privateKey: key,
    rpcUrl: 'http://rpc/l1',
    chainId: 1,
    chains: { 42161: 'http://rpc/l1/42161' },
    behaviour: () => behaviour,
    fetch: (async (url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body)) as { method: string };
      sent.push({ url, method: body.method });
      const result = body.method === 'eth_getTransactionCount' || body.method === 'eth_gasPrice' ? '0x1' : body.method === 'eth_estimateGas' ? '0x5208' : '0xhash';
      return new Response(JSON.stringify({ jsonrpc: '2.0', id: 1, result }));
    }) as typeof fetch,
  });
  return { h, sent, address: privateKeyToAccount(key).address };
}

const switchTo = (id: number) => ({ method: 'wallet_switchEthereumChain', params: [{ chainId: `0x${id.toString(16)}` }] });

describe('the test wallet', () => {
  it.each([
    ['a chain it was given', 42161, {}, { result: null, events: [{ event: 'chainChanged', value: '0xa4b1' }] }, 42161],
    ['the chain it is on', 1, {}, { result: null, events: [] }, 1],
    ['a chain it does not know', 8453, {}, { error: { code: 4902, message: 'Unrecognized chain ID "0x2105".' } }, 1],
    ['any chain when told to refuse', 42161, { refuseSwitch: true }, { error: { code: 4001, message: 'User rejected the network switch.' } }, 1],
  ])('switching to %s', async (_name, id, behaviour, answer, after) => {
    const { h } = handler(behaviour);
    expect(await h.handle(switchTo(id))).toEqual(answer);
    expect(h.chainId()).toBe(after);
  });

  it("sends transactions to its current chain's JSON-RPC, signed for that chain", async () => {
    const { h, sent, address } = handler();
    await h.handle({ method: 'eth_requestAccounts' });
    await h.handle(switchTo(42161));
    await h.handle({ method: 'eth_sendTransaction', params: [{ from: address, to: '0x000000000000000000000000000000000000dEaD', value: '0x1' }] });
    expect(sent.filter((s) => s.method === 'eth_sendRawTransaction').map((s) => s.url)).toEqual(['http://rpc/l1/42161']);
    expect(sent.every((s) => s.url === 'http://rpc/l1/42161')).toBe(true);
  });

  it('grants its account on request, forgets it on revocation, and tells the page of both', async () => {
    const { h, address } = handler();
    expect(await h.handle({ method: 'eth_accounts' })).toEqual({ result: [] });
    expect(await h.handle({ method: 'eth_requestAccounts' })).toEqual({ result: [address], events: [{ event: 'accountsChanged', value: [address] }] });
    expect(await h.handle({ method: 'eth_accounts' })).toEqual({ result: [address] });
    expect(await h.handle({ method: 'wallet_revokePermissions', params: [{ eth_accounts: {} }] })).toEqual({ result: null, events: [{ event: 'accountsChanged', value: [] }] });
    expect(await h.handle({ method: 'eth_accounts' })).toEqual({ result: [] });
  });

  it('signs typed data (EIP-712) that recovers to its address, and refuses other signers', async () => {
    const { h, address } = handler();
    const typed = {
      domain: { name: 'Quarvel', version: '1', chainId: 1 },
      types: { EIP712Domain: [{ name: 'name', type: 'string' }, { name: 'version', type: 'string' }, { name: 'chainId', type: 'uint256' }], Permit: [{ name: 'value', type: 'uint256' }] },
      primaryType: 'Permit',
      message: { value: '5' },
    };
    const signed = await h.handle({ method: 'eth_signTypedData_v4', params: [address, JSON.stringify(typed)] });
    const { EIP712Domain: _d, ...types } = typed.types;
    void _d;
    expect(await recoverTypedDataAddress({ domain: typed.domain, types, primaryType: 'Permit', message: { value: 5n }, signature: signed.result as `0x${string}` })).toBe(address);
    expect((await h.handle({ method: 'eth_signTypedData_v4', params: ['0x0000000000000000000000000000000000000001', JSON.stringify(typed)] })).error?.code).toBe(4100);
  });
});
