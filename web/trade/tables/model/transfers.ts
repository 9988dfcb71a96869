// Rows of the transfers table, seen from the viewing account: classes by type, the counterparty
// always on the other side, readable names and type labels.
import type { TransferRecord } from '../../../core/rest';
import type { AssetMeta, IdMap } from '../../../core/state';

export type TransferClass = 'transfer' | 'mint' | 'stake' | 'unstake' | 'burn' | 'forceBurn' | 'create';
export type TransferDirection = 'in' | 'out' | 'self';

const CLASSES: Readonly<Record<string, [TransferClass, TransferDirection]>> = {
  L2TransferInflow: ['transfer', 'in'],
  L2TransferOutflow: ['transfer', 'out'],
  L2SelfTransfer: ['transfer', 'self'],
  L2MintSharesInflow: ['mint', 'in'],
  L2MintSharesOutflow: ['mint', 'out'],
  L2StakeAssetInflow: ['stake', 'in'],
  L2StakeAssetOutflow: ['stake', 'out'],
  L2UnstakeAssetInflow: ['unstake', 'in'],
  L2UnstakeAssetOutflow: ['unstake', 'out'],
  L1UnstakeAssetInflow: ['unstake', 'in'],
  L1UnstakeAssetOutflow: ['unstake', 'out'],
  L2BurnSharesInflow: ['burn', 'in'],
  L2BurnSharesOutflow: ['burn', 'out'],
  L1BurnSharesInflow: ['burn', 'in'],
  L1BurnSharesOutflow: ['burn', 'out'],
  L2ForceBurnSharesInflow: ['forceBurn', 'in'],
  L2ForceBurnSharesOutflow: ['forceBurn', 'out'],
  L2CreatePublicPoolInflow: ['create', 'in'],
  L2CreatePublicPoolOutflow: ['create', 'out'],
  L2CreateStakingPoolInflow: ['create', 'in'],
  L2CreateStakingPoolOutflow: ['create', 'out'],
};

export function transferClass(type: string): { cls: TransferClass; direction: TransferDirection } | null {
  const entry = CLASSES[type];
  return entry ? { cls: entry[0], direction: entry[1] } : null;
}

/** Whether from and to are swapped so that the counterparty is always the other side. */
export function swapsSides(cls: TransferClass, poolView: boolean): boolean {
  if (poolView) return cls === 'mint' || cls === 'stake' || cls === 'create';
  return cls === 'burn' || cls === 'unstake' || cls === 'forceBurn';
}

/** The label key of a transfer; a spot/perps move is built from the two routes. */
export function transferTypeLabel(cls: TransferClass, direction: TransferDirection): string | { from: string; to: string } | null {
  switch (cls) {
    case 'transfer':
      return direction === 'in' ? 'incoming_transfer' : direction === 'out' ? 'outgoing_transfer' : null;
    case 'mint':
      return 'public_pool_mint';
    case 'burn':
      return 'public_pool_burn';
    case 'forceBurn':
      return 'public_pool_force_burn';
    case 'stake':
      return 'stake';
    case 'unstake':
      return 'unstake';
    case 'create':
      return 'public_pool_create';
  }
}

/** Label keys of the two routes of a self transfer ("spot" -> "perps" or the reverse). */
export const selfTransferRoutes = (fromRoute: string) => (fromRoute.toLowerCase() === 'spot' ? { from: 'spot', to: 'perps' } : { from: 'perps', to: 'spot' });

/** Senders whose names are fixed by the deployment (layer-1 addresses, lower case compared). */
export interface NamedSenders {
  competitionRewards: readonly string[];
  referralPayout: readonly string[];
  incentive: readonly string[];
  airdrop: readonly string[];
}

export const NO_NAMED_SENDERS: NamedSenders = Object.freeze({ competitionRewards: [], referralPayout: [], incentive: [], airdrop: [] });

export interface AccountNaming {
  /** the main account index of the viewer's wallet */
  mainAccountIndex: number | null;
  /** sub-account index -> name */
  subAccountNames: IdMap<string>;
  /** pool index -> {name, staking} */
  pools: IdMap<{ name: string | null; staking: boolean }>;
  fundingFeeRebateAccountIndex: number | null;
  marketMakerIncentiveAccountIndex: number | null;
  senders: NamedSenders;
}

/** A name: a translation key (with values) or a literal text. */
export type NameText = { key: string; values?: Record<string, string> } | { text: string; suffixKey?: string };

const inList = (list: readonly string[], address: string) => address !== '' && list.some((a) => a.toLowerCase() === address.toLowerCase());

function accountName(index: number, address: string, naming: AccountNaming): NameText {
  if (naming.mainAccountIndex !== null && index === naming.mainAccountIndex) return { key: 'main_account' };
  const sub = naming.subAccountNames[index];
  if (sub) return { text: sub, suffixKey: 'sub_account' } as NameText;
  return { text: address };
}

function poolName(index: number, naming: AccountNaming): NameText {
  const pool = naming.pools[index];
  return { text: pool?.name || String(index), suffixKey: pool?.staking ? 'staking_pool' : 'public_pool' };
}

export interface TransferRow {
  id: string;
  transfer: TransferRecord;
  asset: AssetMeta;
  cls: TransferClass;
  direction: TransferDirection;
  typeLabel: string | { from: string; to: string };
  fromName: NameText;
  toName: NameText;
  fromAddress: string;
  toAddress: string;
  /** type label key overriding the class label (rebates) */
  typeOverride: string | null;
  amount: number;
  fee: number;
}

/**
 * The transfer rows of the viewing account: pages flattened, a pool view keeping only transfers
 * from or to the pool, newest id first; transfers of unknown kind or unresolvable asset dropped.
 */
export function transferRows(
  pages: readonly (readonly TransferRecord[])[],
  viewer: number,
  poolView: boolean,
  assets: IdMap<AssetMeta>,
  usdcAssetId: number,
  naming: AccountNaming,
): TransferRow[] {
  const all = pages.flat().filter((t) => !poolView || t.from_account_index === viewer || t.to_account_index === viewer);
  all.sort((a, b) => b.id - a.id);
  const rows: TransferRow[] = [];
  for (const t of all) {
    const kind = transferClass(t.type);
    if (!kind) continue;
    const asset = assets[t.asset_id] ?? assets[usdcAssetId];
    if (!asset) continue;
    const cls = kind.cls;
    const toPool = cls === 'mint' || cls === 'stake' || cls === 'create';
    const fromPool = cls === 'burn' || cls === 'unstake' || cls === 'forceBurn';
    let fromName = fromPool ? poolName(t.from_account_index, naming) : accountName(t.from_account_index, t.from_l1_address, naming);
    const toName = toPool ? poolName(t.to_account_index, naming) : accountName(t.to_account_index, t.to_l1_address, naming);
    let typeOverride: string | null = null;
    if (naming.fundingFeeRebateAccountIndex !== null && t.from_account_index === naming.fundingFeeRebateAccountIndex) {
      fromName = { text: 'Quarvel Rebates Fund' };
      typeOverride = 'funding_rate_rebate';
    } else if (naming.marketMakerIncentiveAccountIndex !== null && t.from_account_index === naming.marketMakerIncentiveAccountIndex) {
      fromName = { text: 'Liquidity Partner Program' };
    } else if (inList(naming.senders.competitionRewards, t.from_l1_address)) fromName = { key: 'competition_rewards' };
    else if (inList(naming.senders.referralPayout, t.from_l1_address)) fromName = { key: 'referral_payout_provider' };
    else if (inList(naming.senders.incentive, t.from_l1_address)) fromName = { key: 'incentive_account' };
    else if (kind.direction === 'in' && inList(naming.senders.airdrop, t.from_l1_address)) fromName = { key: 'airdrop' };
    const swap = swapsSides(cls, poolView);
    const sides = swap
      ? { fromName: toName, toName: fromName, fromAddress: t.to_l1_address, toAddress: t.from_l1_address }
      : { fromName, toName, fromAddress: t.from_l1_address, toAddress: t.to_l1_address };
    const label = kind.cls === 'transfer' && kind.direction === 'self' ? selfTransferRoutes(t.from_route) : transferTypeLabel(kind.cls, kind.direction);
    rows.push({
      id: String(t.id),
      transfer: t,
      asset,
      cls: kind.cls,
      direction: kind.direction,
      typeLabel: label ?? 'transfer',
      ...sides,
      typeOverride,
      amount: Number(t.amount),
      fee: Number(t.fee),
    });
  }
  return rows;
}

export const TRANSFER_REFRESH_MS = 10_000;

/** Pool panels colour staking and minting green, unstaking and burning red. */
export function poolTransferTone(cls: TransferClass): 'up' | 'down' | null {
  if (cls === 'stake' || cls === 'mint' || cls === 'create') return 'up';
  if (cls === 'unstake' || cls === 'burn' || cls === 'forceBurn') return 'down';
  return null;
}
