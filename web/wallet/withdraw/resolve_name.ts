// ".eth" names resolved on Ethereum, for withdrawal destinations and transfer targets.
import { type PublicClient } from 'viem';
import { mainnet } from 'viem/chains';
import { normalize } from 'viem/ens';

export const ETHEREUM_CHAIN_ID = 1;
export const NAME_DOES_NOT_RESOLVE = 'Name does not resolve to an address';

/**
 * The address a ".eth" name resolves to. The chains the page builds from its own configuration carry
 * no contract addresses, so Ethereum's universal resolver is named here when the chain lacks one.
 * Fails with `NAME_DOES_NOT_RESOLVE` for a name without an address.
 */
export async function resolveEthName(client: Pick<PublicClient, 'getEnsAddress' | 'chain'>, name: string): Promise<string> {
  const resolver = client.chain?.contracts?.ensUniversalResolver?.address ?? mainnet.contracts.ensUniversalResolver.address;
  const address = await client.getEnsAddress({ name: normalize(name), universalResolverAddress: resolver });
  if (!address) throw new Error(NAME_DOES_NOT_RESOLVE);
  return address;
}
