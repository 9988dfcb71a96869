// The exchange's L1 contracts as the page calls them: the functions, parameter names and types the
// contracts declare. Kept by hand; the testbed checks every function against its compiled contracts.

/** Reads of the rollup contract's constants and counters, in the order the contract page lists them. */
export const ROLLUP_READS = [
  'MAX_ACCOUNT_INDEX',
  'MAX_API_KEY_INDEX',
  'MAX_BATCH_DEPOSIT_LENGTH',
  'MIN_ASSET_INDEX',
  'NATIVE_ASSET_INDEX',
  'USDC_ASSET_INDEX',
  'MAX_ASSET_INDEX',
  'MAX_TICK_SIZE',
  'MAX_DEPOSIT_CAP_TICKS',
  'MAX_PERPS_MARKET_INDEX',
  'MIN_SPOT_MARKET_INDEX',
  'MAX_SPOT_MARKET_INDEX',
  'MAX_MASTER_ACCOUNT_INDEX',
  'MAX_ORDER_BASE_AMOUNT',
  'MAX_ORDER_PRICE',
  'MAX_POOL_SHARES_TO_MINT_OR_BURN',
  'MAX_ORDER_QUOTE_AMOUNT',
  'MIN_ORDER_BASE_AMOUNT',
  'MIN_ORDER_PRICE',
  'MIN_POOL_SHARES_TO_MINT_OR_BURN',
  'NIL_ACCOUNT_INDEX',
  'PRIORITY_EXPIRATION',
  'committedBatchesCount',
  'committedPriorityRequestCount',
  'desertMode',
  'executedBatchesCount',
  'executedOnChainBatchesCount',
  'executedPriorityRequestCount',
  'insuranceFundOperator',
  'lastVerifiedEndBlockNumber',
  'lastVerifiedStateRoot',
  'lastVerifiedValidiumRoot',
  'openPriorityRequestCount',
  'pendingOnChainBatchesCount',
  'stateRoot',
  'stateRootUpdates',
  'storedBatchHashes',
  'lastAccountIndex',
  'treasury',
  'validiumRoot',
  'verifiedBatchesCount',
  'verifiedPriorityRequestCount',
] as const;

export type RollupRead = (typeof ROLLUP_READS)[number];

export const ROLLUP_ABI = [
  { type: 'function', name: 'deposit', stateMutability: 'payable', inputs: [{ name: '_to', type: 'address' }, { name: '_assetIndex', type: 'uint16' }, { name: '_routeType', type: 'uint8' }, { name: '_amount', type: 'uint256' }], outputs: [] },
  { type: 'function', name: 'withdraw', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_assetIndex', type: 'uint16' }, { name: '_routeType', type: 'uint8' }, { name: '_baseAmount', type: 'uint64' }], outputs: [] },
  { type: 'function', name: 'changePubKey', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_apiKeyIndex', type: 'uint8' }, { name: '_pubKey', type: 'bytes' }], outputs: [] },
  { type: 'function', name: 'burnShares', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_publicPoolIndex', type: 'uint48' }, { name: '_shareAmount', type: 'uint64' }], outputs: [] },
  { type: 'function', name: 'cancelAllOrders', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }], outputs: [] },
  { type: 'function', name: 'createOrder', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_publicMarketIndex', type: 'uint64' }, { name: '_baseAmount', type: 'uint48' }, { name: '_price', type: 'uint32' }, { name: '_isAsk', type: 'uint8' }, { name: '_orderType', type: 'uint8' }], outputs: [] },
  { type: 'function', name: 'withdrawPendingBalance', stateMutability: 'nonpayable', inputs: [{ name: '_owner', type: 'address' }, { name: '_assetIndex', type: 'uint16' }, { name: '_baseAmount', type: 'uint128' }], outputs: [] },
  { type: 'function', name: 'getPendingBalance', stateMutability: 'view', inputs: [{ name: '_owner', type: 'address' }, { name: '_assetIndex', type: 'uint16' }], outputs: [{ name: '', type: 'uint128' }] },
  { type: 'function', name: 'transferERC20', stateMutability: 'nonpayable', inputs: [{ name: '_token', type: 'address' }, { name: '_to', type: 'address' }, { name: '_amount', type: 'uint256' }, { name: '_maxAmount', type: 'uint256' }], outputs: [{ name: '', type: 'uint256' }] },
  { type: 'function', name: 'addressToAccountIndex', stateMutability: 'view', inputs: [{ name: '', type: 'address' }], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'MAX_ACCOUNT_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'MAX_API_KEY_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint8' }] },
  { type: 'function', name: 'MAX_BATCH_DEPOSIT_LENGTH', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'MIN_ASSET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'NATIVE_ASSET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'USDC_ASSET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'MAX_ASSET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'MAX_TICK_SIZE', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'MAX_DEPOSIT_CAP_TICKS', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'MAX_PERPS_MARKET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint8' }] },
  { type: 'function', name: 'MIN_SPOT_MARKET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'MAX_SPOT_MARKET_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint16' }] },
  { type: 'function', name: 'MAX_MASTER_ACCOUNT_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'MAX_ORDER_BASE_AMOUNT', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'MAX_ORDER_PRICE', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint32' }] },
  { type: 'function', name: 'MAX_POOL_SHARES_TO_MINT_OR_BURN', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'MAX_ORDER_QUOTE_AMOUNT', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'MIN_ORDER_BASE_AMOUNT', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'MIN_ORDER_PRICE', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint32' }] },
  { type: 'function', name: 'MIN_POOL_SHARES_TO_MINT_OR_BURN', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'NIL_ACCOUNT_INDEX', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'PRIORITY_EXPIRATION', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint256' }] },
  { type: 'function', name: 'committedBatchesCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'committedPriorityRequestCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'desertMode', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'bool' }] },
  { type: 'function', name: 'executedBatchesCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'executedOnChainBatchesCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'executedPriorityRequestCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'insuranceFundOperator', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'address' }] },
  { type: 'function', name: 'lastVerifiedEndBlockNumber', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'lastVerifiedStateRoot', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'bytes32' }] },
  { type: 'function', name: 'lastVerifiedValidiumRoot', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'bytes32' }] },
  { type: 'function', name: 'openPriorityRequestCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'pendingOnChainBatchesCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'stateRoot', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'bytes32' }] },
  { type: 'function', name: 'stateRootUpdates', stateMutability: 'view', inputs: [{ name: '', type: 'uint256' }], outputs: [{ name: '', type: 'bytes32' }] },
  { type: 'function', name: 'storedBatchHashes', stateMutability: 'view', inputs: [{ name: '', type: 'uint256' }], outputs: [{ name: '', type: 'bytes32' }] },
  { type: 'function', name: 'lastAccountIndex', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint48' }] },
  { type: 'function', name: 'treasury', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'address' }] },
  { type: 'function', name: 'validiumRoot', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'bytes32' }] },
  { type: 'function', name: 'verifiedBatchesCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
  { type: 'function', name: 'verifiedPriorityRequestCount', stateMutability: 'view', inputs: [], outputs: [{ name: '', type: 'uint64' }] },
] as const;

/** The five L1 requests, taken by the messaging contract when the exchange names one. */
export const MESSAGING_ABI = [
  { type: 'function', name: 'withdraw', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_assetIndex', type: 'uint16' }, { name: '_routeType', type: 'uint8' }, { name: '_baseAmount', type: 'uint64' }], outputs: [] },
  { type: 'function', name: 'changePubKey', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_apiKeyIndex', type: 'uint8' }, { name: '_pubKey', type: 'bytes' }], outputs: [] },
  { type: 'function', name: 'burnShares', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_publicPoolIndex', type: 'uint48' }, { name: '_shareAmount', type: 'uint64' }], outputs: [] },
  { type: 'function', name: 'cancelAllOrders', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }], outputs: [] },
  { type: 'function', name: 'createOrder', stateMutability: 'nonpayable', inputs: [{ name: '_accountIndex', type: 'uint48' }, { name: '_publicMarketIndex', type: 'uint64' }, { name: '_baseAmount', type: 'uint48' }, { name: '_price', type: 'uint32' }, { name: '_isAsk', type: 'uint8' }, { name: '_orderType', type: 'uint8' }], outputs: [] },
] as const;

export const ERC20_ABI = [
  { type: 'function', name: 'allowance', stateMutability: 'view', inputs: [{ name: 'owner', type: 'address' }, { name: 'spender', type: 'address' }], outputs: [{ name: '', type: 'uint256' }] },
  { type: 'function', name: 'approve', stateMutability: 'nonpayable', inputs: [{ name: 'spender', type: 'address' }, { name: 'amount', type: 'uint256' }], outputs: [{ name: '', type: 'bool' }] },
  { type: 'function', name: 'balanceOf', stateMutability: 'view', inputs: [{ name: 'account', type: 'address' }], outputs: [{ name: '', type: 'uint256' }] },
  { type: 'function', name: 'transfer', stateMutability: 'nonpayable', inputs: [{ name: 'to', type: 'address' }, { name: 'amount', type: 'uint256' }], outputs: [{ name: '', type: 'bool' }] },
  { type: 'function', name: 'nonces', stateMutability: 'view', inputs: [{ name: 'owner', type: 'address' }], outputs: [{ name: '', type: 'uint256' }] },
] as const;

/** The token-rescue contract of each chain. */
export const RESCUE_ABI = [
  {
    type: 'function',
    name: 'rescueTokens',
    stateMutability: 'nonpayable',
    inputs: [
      { name: 'zkquarvelRecipient', type: 'address' },
      { name: 'token', type: 'address' },
      { name: 'claimContract', type: 'address' },
    ],
    outputs: [],
  },
] as const;

export const MULTICALL3_ABI = [
  {
    type: 'function',
    name: 'aggregate3',
    stateMutability: 'payable',
    inputs: [
      {
        name: 'calls',
        type: 'tuple[]',
        components: [
          { name: 'target', type: 'address' },
          { name: 'allowFailure', type: 'bool' },
          { name: 'callData', type: 'bytes' },
        ],
      },
    ],
    outputs: [
      {
        name: 'returnData',
        type: 'tuple[]',
        components: [
          { name: 'success', type: 'bool' },
          { name: 'returnData', type: 'bytes' },
        ],
      },
    ],
  },
] as const;

/** Every ABI the page holds, by contract. */
export const L1_ABIS = { rollup: ROLLUP_ABI, messaging: MESSAGING_ABI, erc20: ERC20_ABI, rescue: RESCUE_ABI, multicall: MULTICALL3_ABI } as const;
