import { createPublicClient, custom, defineChain, encodeAbiParameters, getAddress, type Hex } from 'viem';
import { mainnet } from 'viem/chains';
import { describe, expect, it } from 'vitest';
import { NAME_DOES_NOT_RESOLVE, resolveEthName } from './resolve_name';

const RECEIVER = getAddress('0x00000000000000000000000000000000000c0ffe');
// a chain as the page builds it from its configuration: an id and an address, no contracts
const bare = defineChain({ id: 1, name: 'Ethereum', nativeCurrency: { name: 'ETH', symbol: 'ETH', decimals: 18 }, rpcUrls: { default: { http: ['http://127.0.0.1:1'] } } });

/** A node answering every call with the universal resolver's (result, resolver) for `address`; records the called contracts. */
function node(address: string | null, chain = bare) {
  const called: string[] = [];
  const client = createPublicClient({
    chain,
    transport: custom({
      request: async ({ method, params }: { method: string; params: unknown[] }) => {
        if (method !== 'eth_call') throw new Error(`unexpected ${method}`);
        called.push(((params[0] as { to: string }).to ?? '').toLowerCase());
        const result = address === null ? '0x' : encodeAbiParameters([{ type: 'address' }], [address as Hex]);
        return encodeAbiParameters([{ type: 'bytes' }, { type: 'address' }], [result as Hex, '0x0000000000000000000000000000000000000001']);
      },
    }),
  });
  return { client, called };
}

describe('.eth names', () => {
  it("asks Ethereum's universal resolver when the configured chain names none", async () => {
    const { client, called } = node(RECEIVER);
    expect(await resolveEthName(client, 'Receiver.eth')).toBe(RECEIVER);
    expect(called).toEqual([mainnet.contracts.ensUniversalResolver.address.toLowerCase()]);
  });

  it("keeps the chain's own resolver when it has one", async () => {
    const own = '0x1111111111111111111111111111111111111111';
    const { client, called } = node(RECEIVER, defineChain({ ...bare, contracts: { ensUniversalResolver: { address: own } } }));
    await resolveEthName(client, 'receiver.eth');
    expect(called).toEqual([own]);
  });

  it('fails with its own text for a name without an address', async () => {
    await expect(resolveEthName(node('0x0000000000000000000000000000000000000000').client, 'nobody.eth')).rejects.toThrow(NAME_DOES_NOT_RESOLVE);
  });
});
