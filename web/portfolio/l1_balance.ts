// The wallet's balance of one ERC-20 token on the L1, read through the build's JSON-RPC. Imported
// when the read first runs, so that the client library stays out of the pages' start.
import { createPublicClient, erc20Abi, http } from 'viem';

/** The token balance in whole tokens (the balance over ten to the token's decimals). */
export async function readL1TokenBalance(rpcUrl: string, token: `0x${string}`, owner: `0x${string}`): Promise<number> {
  const client = createPublicClient({ transport: http(rpcUrl, { timeout: 20_000, retryCount: 0 }) });
  const [balance, decimals] = await Promise.all([
    client.readContract({ address: token, abi: erc20Abi, functionName: 'balanceOf', args: [owner] }),
    client.readContract({ address: token, abi: erc20Abi, functionName: 'decimals' }),
  ]);
  return Number(balance) / 10 ** decimals;
}
