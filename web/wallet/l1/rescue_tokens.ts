// The tokens offered for a rescue on each chain. The public tokens of each chain; a build on the
// testbed offers the testbed's own USDC on the two chains it runs instead.
import { TESTBED_L1_CONTRACTS } from '../../core/state/constants/testbed_l1';
import type { RescueTokenLists } from './gateway_model';

export const PUBLIC_RESCUE_TOKENS: RescueTokenLists = {
  1: [
    { symbol: 'USDT', address: '0xdAC17F958D2ee523a2206206994597C13D831ec7' },
    { symbol: 'USDC', address: '0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48' },
  ],
  42161: [
    { symbol: 'USDT', address: '0xFd086bC7CD5C481DCC9C85ebE478A1C0b69FCbb9' },
    { symbol: 'USDC', address: '0xaf88d065e77c8cC2239327C5EDb3A432268e5831' },
    { symbol: 'USDCe', address: '0xFF970A61A04b1cA14834A43f5dE4533eBDDB5CC8' },
  ],
  8453: [
    { symbol: 'USDC', address: '0x833589fCD6eDb6E08f4c7C32D4f71b54bdA02913' },
    { symbol: 'USDbC', address: '0xd9aAEc86B65D86f6A7B5B1b0c42FFA531710b6CA' },
  ],
  43114: [
    { symbol: 'USDT', address: '0x9702230A8Ea53601f5cD2dc00fDBc13d4dF4A8c7' },
    { symbol: 'USDC', address: '0xB97EF9Ef8734C71904D8002F8b6Bc66Dd9c48a6E' },
    { symbol: 'USDCe', address: '0xA7D7079b0FEaD91F3e65f86E8915Cb59c1a4C664' },
  ],
  56: [
    { symbol: 'USDT', address: '0x55d398326f99059fF775485246999027B3197955' },
    { symbol: 'USDC', address: '0x8AC76a51cc950d9822D68b83fE1Ad97B32Cd580d' },
  ],
};

/** The lists of a build: on the testbed, USDC of chains 1 and 42161 is the testbed's. */
export function rescueTokenLists(onTestbed: boolean): RescueTokenLists {
  if (!onTestbed) return PUBLIC_RESCUE_TOKENS;
  const swap = (chainId: number, usdc: `0x${string}`) => PUBLIC_RESCUE_TOKENS[chainId]!.map((t) => (t.symbol === 'USDC' ? { ...t, address: usdc } : t));
  return { ...PUBLIC_RESCUE_TOKENS, 1: swap(1, TESTBED_L1_CONTRACTS.usdc), 42161: swap(42161, TESTBED_L1_CONTRACTS.sourceUsdc) };
}
