import { base64ToHex, type TxInfo } from './txhash.ts';

/**
 * The texts a wallet signs for key registration (8), transfers (12) and integrator approvals (45),
 * rebuilt on the exchange side from the submitted transaction: numbers as "0x" and 16 lower-case hex
 * digits of their unsigned 64-bit pattern. The tests compare them with the texts the signer module
 * hands to the wallet.
 */

const TRAILER = 'Only sign this message for a trusted client!';

export function hex64(v: bigint | number): string {
  return '0x' + BigInt.asUintN(64, BigInt(v)).toString(16).padStart(16, '0');
}

const n = (info: TxInfo, name: string): string => hex64(info[name] as bigint);

/** The wallet text of a transaction of kind 8, 12 or 45; undefined for other kinds. */
export function walletText(txType: number, info: TxInfo, chainId: number): string | undefined {
  switch (txType) {
    case 8:
      return [
        'Register Quarvel Account',
        '',
        `pubkey: 0x${base64ToHex(info.PubKey as string)}`,
        `nonce: ${n(info, 'Nonce')}`,
        `account index: ${n(info, 'AccountIndex')}`,
        `api key index: ${n(info, 'ApiKeyIndex')}`,
        TRAILER,
      ].join('\n');
    case 12: {
      const memo = Array.isArray(info.Memo) ? Buffer.from(info.Memo.map((b) => Number(b))) : Buffer.alloc(32);
      return [
        'Transfer',
        '',
        `nonce: ${n(info, 'Nonce')}`,
        `from: ${n(info, 'FromAccountIndex')} (route ${n(info, 'FromRouteType')})`,
        `api key: ${n(info, 'ApiKeyIndex')}`,
        `to: ${n(info, 'ToAccountIndex')} (route ${n(info, 'ToRouteType')})`,
        `asset: ${n(info, 'AssetIndex')}`,
        `amount: ${n(info, 'Amount')}`,
        `fee: ${n(info, 'USDCFee')}`,
        `chainId: ${hex64(chainId)}`,
        `memo: 0x${memo.toString('hex').padEnd(64, '0')}`,
        TRAILER,
      ].join('\n');
    }
    case 45:
      return [
        'Approve Integrator',
        '',
        `nonce: ${n(info, 'Nonce')}`,
        `account index: ${n(info, 'AccountIndex')}`,
        `api key index: ${n(info, 'ApiKeyIndex')}`,
        `integrator account index: ${n(info, 'IntegratorAccountIndex')}`,
        `max perps taker fee: ${n(info, 'MaxPerpsTakerFee')}`,
        `max perps maker fee: ${n(info, 'MaxPerpsMakerFee')}`,
        `max spot taker fee: ${n(info, 'MaxSpotTakerFee')}`,
        `max spot maker fee: ${n(info, 'MaxSpotMakerFee')}`,
        `approval expiry: ${n(info, 'ApprovalExpiry')}`,
        `chainId: ${hex64(chainId)}`,
        TRAILER,
      ].join('\n');
    default:
      return undefined;
  }
}
