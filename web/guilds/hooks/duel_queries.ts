// Duel data hooks (polled every 30,000 ms until the duel is over) and the duel actions: challenge,
// counter, accept, decline, cancel, roster and the stake, whose transfer is signed only after the
// values shown in the confirmation are compared with a fresh read of the viewer's duel.
import { useInfiniteQuery, useMutation, useMutationState, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { signers } from '../../core/signing/pipeline/services';
import { prepareTransfer, sendAndConfirmTx, TxType } from '../../core/signing/pipeline';
import { captureException } from '../../core/errors/capture_exception';
import { apiGroup, successful } from '../../core/state/query_client';
import { showToastFromError } from '../../services/errors/error_toasts';
import { buildSettings } from '../../services/build_settings';
import { requireWallet } from '../../wallet';
import { toastError } from '../../ui/components/toasts';
import { tr } from '../../ui/i18n';
import { DUEL_POLL_MS, checkStake, isTerminal, samePinned, type DuelReply, type DuelTerms, type PinnedStake } from '../duels/duel_rules';
import { runStake } from '../duels/stake_flow';
import { exchangeCodeOf, useGuildViewer, useMembership } from './guild_queries';

const api = () => apiGroup('guildApi');

/** The viewer's guild context from the cached membership. */
export function useDuelViewer() {
  const { accountIndex, exists, l1Address, existence } = useGuildViewer();
  const membership = useMembership();
  const m = membership.data;
  const member = m?.status === 'member' && m.guild ? m.guild : null;
  return {
    accountIndex,
    exists,
    l1Address,
    guildId: member?.guild_id ?? null,
    guildName: member?.name ?? '',
    memberCount: member?.member_count ?? 0,
    isLeader: member !== null && m?.role === 'leader',
    membershipLoaded: membership.isSuccess,
    deciding: existence === 'Deciding',
  };
}

export const myDuelKey = (account: number, id: number) => ['guildDuel', 'mine', account, id] as const;

const pollUntilOver = (q: { state: { data?: DuelReply | undefined; error: unknown } }) => {
  const d = q.state.data;
  if (!d && q.state.error) return false;
  return d && isTerminal(d.duel.status) ? false : DUEL_POLL_MS;
};

/** The viewer's version of a duel when in a guild, else the public one. */
export function useDuel(id: number | null) {
  const v = useDuelViewer();
  const mine = v.guildId !== null && v.exists;
  return useQuery({
    queryKey: mine ? myDuelKey(v.accountIndex, id ?? 0) : ['guildDuel', id],
    queryFn: async (): Promise<DuelReply> =>
      successful(mine ? await api().guildMyDuel({ account_index: v.accountIndex, duel_id: id! }) : await api().guildDuel({ duel_id: id! })),
    enabled: id !== null && Number.isFinite(id) && !v.deciding && (v.membershipLoaded || !v.exists),
    refetchInterval: pollUntilOver,
    retry: false,
  });
}

type ListPage = { duels: DuelReply['duel'][]; next_cursor?: string };

/** A duel list paged by cursor: the viewer's own (`mine`) or the exchange's (by guild and status). */
export function useDuelList(q: { mine?: boolean; guildId?: number | null; status: string; limit: number }) {
  const v = useDuelViewer();
  return useInfiniteQuery({
    queryKey: q.mine ? ['guildDuelList', 'mine', v.accountIndex, { status: q.status, limit: q.limit }] : ['guildDuelList', { guildId: q.guildId ?? null, status: q.status, limit: q.limit }],
    queryFn: async ({ pageParam }): Promise<ListPage> => {
      const cursor = pageParam ? { cursor: pageParam } : {};
      if (q.mine) return successful(await api().guildMyDuels({ account_index: v.accountIndex, status: q.status, limit: q.limit, ...cursor }));
      return successful(await api().guildDuelList({ ...(q.guildId ? { guild_id: q.guildId } : {}), status: q.status, limit: q.limit, ...cursor }));
    },
    initialPageParam: '',
    getNextPageParam: (last) => last.next_cursor || undefined,
    enabled: q.mine ? v.exists && v.guildId !== null : true,
    refetchInterval: (query) => (query.state.data?.pages.length === 1 && !(query.state.error && !query.state.data) ? DUEL_POLL_MS : false),
  });
}

export function useDuelMetrics() {
  return useQuery({ queryKey: ['guildDuelMetrics'], queryFn: async () => successful(await api().guildDuelMetrics()).metrics as string[], staleTime: Infinity });
}

function storeReply(client: QueryClient, account: number, r: DuelReply) {
  client.setQueryData(myDuelKey(account, r.duel.duel_id), r);
  for (const k of ['guildDuelList', 'guildList']) void client.invalidateQueries({ queryKey: [k] });
  void client.invalidateQueries({ queryKey: ['guildDuel', r.duel.duel_id] });
  for (const s of [r.duel.challenger, r.duel.challenged]) if (s?.guild_id) void client.invalidateQueries({ queryKey: ['guild', s.guild_id] });
}

export type TermsSent = DuelTerms & { message?: string };

export function useDuelActions() {
  const client = useQueryClient();
  const v = useDuelViewer();
  const a = { account_index: v.accountIndex };
  const shared = {
    onSuccess: (r: DuelReply) => storeReply(client, v.accountIndex, r),
    onError: (e: unknown) => void showToastFromError(e),
  };
  const termsOf = (t: TermsSent) => ({
    metric: t.metric,
    stake_amount: t.stake_amount,
    start_time: t.start_time,
    duration_secs: t.duration_secs,
    min_members: t.min_members,
    ...(t.message ? { message: t.message } : {}),
  });
  return {
    challenge: useMutation({
      mutationFn: async (x: { terms: TermsSent; target: number; roster: string[] }) =>
        successful(await api().guildDuelChallenge({ ...a, ...termsOf(x.terms), ...(x.target > 0 ? { target_guild_id: x.target } : {}), l1_addresses: x.roster.join(',') })),
      ...shared,
    }),
    counter: useMutation({
      mutationFn: async (x: { duelId: number; offerId: number; terms: TermsSent; roster: string[] }) =>
        successful(await api().guildDuelCounter({ ...a, duel_id: x.duelId, offer_id: x.offerId, ...termsOf(x.terms), l1_addresses: x.roster.join(',') })),
      ...shared,
    }),
    accept: useMutation({
      mutationFn: async (x: { duelId: number; offerId: number; roster: string[] }) =>
        successful(await api().guildDuelAccept({ ...a, duel_id: x.duelId, offer_id: x.offerId, l1_addresses: x.roster.join(',') })),
      ...shared,
    }),
    decline: useMutation({
      mutationFn: async (x: { duelId: number; offerId: number }) => successful(await api().guildDuelDecline({ ...a, duel_id: x.duelId, offer_id: x.offerId })),
      ...shared,
    }),
    cancel: useMutation({ mutationFn: async (duelId: number) => successful(await api().guildDuelCancel({ ...a, duel_id: duelId })), ...shared }),
    roster: useMutation({
      mutationFn: async (x: { duelId: number; roster: string[] }) => successful(await api().guildDuelRoster({ ...a, duel_id: x.duelId, l1_addresses: x.roster.join(',') })),
      ...shared,
    }),
  };
}

/** Raised when the duel read at confirm no longer matches what the confirmation showed. */
export class StakeTermsError extends Error {
  override name = 'StakeTermsError';
}

/** The USDC fee (integer units) from the transfer fee's decimal text. */
const feeUnits = (text: string): number => Math.round(Number(text) * 1_000_000);

/**
 * The stake: reads the viewer's duel again, refuses anything but the pinned values, then signs the
 * transfer with the wallet and the session key, sends it and reports it.
 */
export function useStake(duelId: number) {
  const client = useQueryClient();
  const v = useDuelViewer();
  return useMutation({
    mutationKey: ['guildDuelStake', duelId],
    mutationFn: async (x: { pinned: PinnedStake; fee: string }): Promise<DuelReply> => {
      const fresh = successful(await api().guildMyDuel({ account_index: v.accountIndex, duel_id: duelId }));
      const check = checkStake(fresh, { guildId: v.guildId, address: v.l1Address }, buildSettings.duelEscrowAccount, Date.now());
      if (!check.ok || !samePinned(check.pinned, x.pinned)) throw new StakeTermsError(check.ok ? 'changed' : check.reason);
      return runStake(check.pinned, feeUnits(x.fee), {
        signTransfer: async (t) => {
          const request = await prepareTransfer({ accountIndex: v.accountIndex, ...t, signMessage: (m) => requireWallet().signMessage(m) });
          const signed = await signers().signTransfer(request);
          return { txHash: signed.txHash, send: () => sendAndConfirmTx(TxType.L2Transfer, signed) };
        },
        report: async (txHash) => successful(await api().guildDuelStake({ account_index: v.accountIndex, duel_id: duelId, tx_hash: txHash })),
        myDuel: async () => successful(await api().guildMyDuel({ account_index: v.accountIndex, duel_id: duelId })),
        codeOf: exchangeCodeOf,
        sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
      });
    },
    onSuccess: (r) => storeReply(client, v.accountIndex, r),
    onError: (e) => {
      if (e instanceof StakeTermsError) {
        captureException(e, { tags: { feature: 'guild_duel_stake' } });
        toastError({ title: tr('api_errors.guild_duel_invalid_terms', 'The duel terms are not valid') });
        void client.invalidateQueries({ queryKey: ['guildDuel'] });
        return;
      }
      void showToastFromError(e);
    },
  });
}

/** Whether a stake for this duel is on its way. */
export function useStakeInFlight(duelId: number): boolean {
  return useMutationState({ filters: { mutationKey: ['guildDuelStake', duelId], status: 'pending' } }).length > 0;
}
