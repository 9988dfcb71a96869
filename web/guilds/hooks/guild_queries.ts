// Guild data hooks: the viewer's membership, guilds, the ladder (with its directory fallback), the
// members board, requests and invite codes; and the membership actions with their cache edits.
import { useEffect } from 'react';
import { keepPreviousData, useInfiniteQuery, useMutation, useQueries, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { TxError } from '../../core/errors/errors';
import { readErrorBody } from '../../core/errors/error_body';
import { apiErrorStatus } from '../../core/rest';
import { useAppState } from '../../core/state/app_state';
import { apiGroup, successful } from '../../core/state/query_client';
import { showToastFromError } from '../../services/errors/error_toasts';
import {
  BOARD_PAGE_SIZE,
  EMPTY_MEMBERSHIP,
  GUILD_REFETCH_MS,
  GUILD_STALE_MS,
  LADDER_PAGE_SIZE,
  MEMBERSHIP_CHANGING_CODES,
  applicantBlocks,
  TOP_LADDER_SIZE,
  directoryPage,
  isLadderUnranked,
  memberOf,
  membershipAfterRole,
  wantsMoreBoard,
  withJoinRequest,
  withOptIn,
  withRevokedCode,
  withRole,
  withoutInvite,
  withoutJoinRequest,
  withoutMember,
  type BoardEntry,
  type Guild,
  type GuildWindow,
  type InviteCode,
  type LadderPage,
  type Membership,
  type Role,
} from '../model/guild_rules';

const api = () => apiGroup('guildApi');
const timing = { refetchInterval: GUILD_REFETCH_MS, staleTime: GUILD_STALE_MS };

/** The exchange's result code of a failure, when it carries one. */
export async function exchangeCodeOf(e: unknown): Promise<number | undefined> {
  if (e instanceof TxError) return e.code;
  const body = (await readErrorBody(e)) as { code?: unknown } | null | undefined;
  return typeof body?.code === 'number' ? body.code : undefined;
}

async function exchangeMessageOf(e: unknown): Promise<string | undefined> {
  if (e instanceof TxError) return e.message;
  const body = (await readErrorBody(e)) as { message?: unknown } | null | undefined;
  return typeof body?.message === 'string' ? body.message : undefined;
}

/** The viewer as guild pages see it. */
export function useGuildViewer() {
  const accountIndex = useAppState((s) => s.accountIndex);
  const existence = useAppState((s) => s.accountExistence);
  const l1Address = useAppState((s) => s.l1Address);
  return { accountIndex, existence, exists: existence === 'Exists', l1Address };
}

export const membershipKey = (account: number) => ['guildMembership', account] as const;

export function useMembership() {
  const { accountIndex, exists } = useGuildViewer();
  return useQuery({
    queryKey: membershipKey(accountIndex),
    queryFn: async (): Promise<Membership> => successful(await api().guildMembership({ account_index: accountIndex })),
    enabled: exists,
    refetchOnWindowFocus: true,
    ...timing,
  });
}

export function useGuild(id: number | null, withPositions = false) {
  return useQuery({
    queryKey: ['guild', id, withPositions],
    queryFn: async (): Promise<Guild | null> => {
      try {
        return await api().guild({ guild_id: id!, ...(withPositions ? { include_positions: true } : {}) });
      } catch (e) {
        if (apiErrorStatus(e) === 404 || (await exchangeCodeOf(e)) === 29404) return null;
        throw e;
      }
    },
    enabled: id !== null,
    retry: false,
    ...timing,
  });
}

async function readLadder(window: GuildWindow, limit: number, offset: number, search: string, guildId?: number): Promise<LadderPage> {
  try {
    const page = successful(await api().guildLeaderboard({ time_window: window, limit, offset, ...(search ? { search } : {}), ...(guildId ? { guild_id: guildId } : {}) }));
    return { ...page, directory: false };
  } catch (e) {
    if (!isLadderUnranked(await exchangeCodeOf(e), await exchangeMessageOf(e))) throw e;
    return directoryPage(successful(await api().guildList({ limit, offset, ...(search ? { search } : {}) })));
  }
}

export function useLadderTop(window: GuildWindow) {
  return useQuery({ queryKey: ['guildLadder', window, 'top'], queryFn: () => readLadder(window, TOP_LADDER_SIZE, 0, ''), refetchOnMount: true, ...timing });
}

export function useLadderPage(window: GuildWindow, page: number, search: string, enabled: boolean) {
  return useQuery({
    queryKey: ['guildLadder', window, page, search],
    queryFn: () => readLadder(window, LADDER_PAGE_SIZE, page * LADDER_PAGE_SIZE, search),
    placeholderData: keepPreviousData,
    enabled,
    ...timing,
  });
}

export function useGuildLadderRow(window: GuildWindow, id: number | null) {
  return useQuery({ queryKey: ['guildLadder', window, 'guild', id], queryFn: () => readLadder(window, 1, 0, '', id!), enabled: id !== null, retry: false, ...timing });
}

/** The viewer's row on its guild's board (rank inside the guild and the window's figures); null when unranked. */
export function useMemberStanding(window: GuildWindow, guildId: number | null, address: string) {
  return useQuery({
    queryKey: ['guildMemberStanding', window, guildId, address],
    queryFn: async (): Promise<BoardEntry | null> => {
      const r = successful(await apiGroup('accountApi').pnlLeaderboard({ time_window: window, sort_by: 'pnl', sort_dir: 'desc', limit: 1, offset: 0, search: address, guild_id: guildId! }));
      const entry = ((r as unknown as { entries?: BoardEntry[] }).entries ?? [])[0];
      return entry && entry.l1_address.toLowerCase() === address.toLowerCase() ? entry : null;
    },
    enabled: guildId !== null && address !== '',
    retry: false,
    ...timing,
  });
}

export function useGuildList(search: string) {
  return useQuery({
    queryKey: ['guildList', search],
    queryFn: async () => successful(await api().guildList({ limit: 25, offset: 0, ...(search ? { search } : {}) })),
    placeholderData: keepPreviousData,
    staleTime: GUILD_STALE_MS,
  });
}

interface BoardPage {
  entries: BoardEntry[];
  total: number;
  updated_at: number;
}

export function useGuildBoard(id: number | null, window: GuildWindow, metric: 'pnl' | 'roi' | 'volume') {
  const query = useInfiniteQuery({
    queryKey: ['guildBoard', id, window, metric],
    queryFn: async ({ pageParam }): Promise<BoardPage> => {
      const r = successful(await apiGroup('accountApi').pnlLeaderboard({ time_window: window, sort_by: metric, sort_dir: 'desc', limit: BOARD_PAGE_SIZE, offset: pageParam, guild_id: id! }));
      const raw = r as unknown as { entries?: BoardEntry[]; total?: number; updated_at?: number };
      return { entries: raw.entries ?? [], total: raw.total ?? 0, updated_at: raw.updated_at ?? 0 };
    },
    initialPageParam: 0,
    getNextPageParam: (last, pages) => {
      const held = pages.reduce((n, p) => n + p.entries.length, 0);
      return wantsMoreBoard(held, last.total, last.entries.length) ? held : undefined;
    },
    enabled: id !== null,
    placeholderData: keepPreviousData,
    ...timing,
  });
  const { hasNextPage, isFetchingNextPage, isError, fetchNextPage } = query;
  useEffect(() => {
    if (hasNextPage && !isFetchingNextPage && !isError) void fetchNextPage();
  }, [hasNextPage, isFetchingNextPage, isError, fetchNextPage]);
  const entries = query.data?.pages.flatMap((p) => p.entries) ?? [];
  return { ...query, entries, updatedAt: query.data?.pages[0]?.updated_at ?? 0 };
}

/** 30-day statistics of join applicants, one request per block of 100 addresses; keyed by lower-case address. */
export function useApplicantStats(addresses: readonly string[]): Map<string, BoardEntry> {
  const blocks = applicantBlocks(addresses);
  const results = useQueries({
    queries: blocks.map((block) => ({
      queryKey: ['guildApplicantStats', block],
      queryFn: async () => {
        const r = successful(
          await apiGroup('accountApi').pnlLeaderboard({ time_window: '30d', sort_by: 'pnl', sort_dir: 'desc', limit: block.length, offset: 0, l1_addresses: block.join(',') }),
        );
        return ((r as unknown as { entries?: BoardEntry[] }).entries ?? []) as BoardEntry[];
      },
      retry: false,
      ...timing,
    })),
  });
  const byAddress = new Map<string, BoardEntry>();
  for (const r of results) for (const e of r.data ?? []) byAddress.set(e.l1_address.toLowerCase(), e);
  return byAddress;
}

export function useGuildRequests(enabled: boolean) {
  const { accountIndex, exists } = useGuildViewer();
  return useQuery({
    queryKey: ['guildRequests', accountIndex],
    queryFn: async () => successful(await api().guildRequests({ account_index: accountIndex })).requests,
    enabled: enabled && exists,
    refetchOnWindowFocus: true,
    ...timing,
  });
}

export function useInviteCodes(enabled: boolean) {
  const { accountIndex, exists } = useGuildViewer();
  return useQuery({
    queryKey: ['guildInviteCodes', accountIndex],
    queryFn: async () => successful(await api().guildInviteCodes({ account_index: accountIndex })).invite_codes,
    enabled: enabled && exists,
    refetchOnWindowFocus: true,
    ...timing,
  });
}

// ---- mutations --------------------------------------------------------------------------------

function invalidate(client: QueryClient, ...keys: string[]) {
  for (const k of keys) void client.invalidateQueries({ queryKey: [k] });
}

/** Edits every cached copy of a guild (with and without positions). */
function editGuild(client: QueryClient, id: number, edit: (g: Guild) => Guild) {
  client.setQueriesData<Guild | null>({ queryKey: ['guild', id] }, (g) => (g ? edit(g) : g));
}

async function onMutationError(client: QueryClient, e: unknown) {
  void showToastFromError(e);
  const code = await exchangeCodeOf(e);
  if (code !== undefined && (MEMBERSHIP_CHANGING_CODES as readonly number[]).includes(code)) invalidate(client, 'guildMembership', 'guild', 'guildLadder', 'guildBoard');
}

/** The membership actions; each edits the cache on success as the exchange's answer says. */
export function useGuildActions() {
  const client = useQueryClient();
  const { accountIndex, l1Address } = useGuildViewer();
  const key = membershipKey(accountIndex);
  const setMembership = (edit: (m: Membership) => Membership) => client.setQueryData<Membership>(key, (m) => edit(m ?? EMPTY_MEMBERSHIP));
  const common = { onError: (e: unknown) => onMutationError(client, e) };
  const a = { account_index: accountIndex };
  return {
    joinRequest: useMutation({
      mutationFn: async (v: { guildId: number; source?: string }) => successful(await api().guildJoinRequest({ ...a, guild_id: v.guildId, ...(v.source ? { source: v.source } : {}) })),
      onSuccess: (r) => setMembership((m) => withJoinRequest(m, r.request)),
      ...common,
    }),
    redeem: useMutation({
      mutationFn: async (code: string) => successful(await api().guildInviteCodeRedeem({ ...a, code })),
      onSuccess: (g) => {
        setMembership((m) => memberOf(m, g, 'member'));
        invalidate(client, 'guild', 'guildLadder', 'guildBoard');
      },
      ...common,
    }),
    create: useMutation({
      mutationFn: async (v: { name: string; description: string; acceptsJoinRequests: boolean }) =>
        successful(await api().guildCreate({ ...a, name: v.name, description: v.description, accepts_join_requests: v.acceptsJoinRequests })),
      onSuccess: (g) => {
        setMembership((m) => memberOf(m, g, 'leader'));
        invalidate(client, 'guildLadder');
      },
      ...common,
    }),
    cancelRequest: useMutation({
      mutationFn: async (guildId: number) => successful(await api().guildJoinCancel({ ...a, guild_id: guildId })),
      onSuccess: (_r, guildId) => setMembership((m) => withoutJoinRequest(m, guildId)),
      ...common,
    }),
    declineInvite: useMutation({
      mutationFn: async (code: string) => successful(await api().guildInviteCodeDecline({ ...a, code })),
      onSuccess: (_r, code) => setMembership((m) => withoutInvite(m, code)),
      ...common,
    }),
    leave: useMutation({
      mutationFn: async () => successful(await api().guildLeave(a)),
      onSuccess: () => {
        client.setQueryData(key, EMPTY_MEMBERSHIP);
        invalidate(client, 'guild', 'guildLadder', 'guildBoard');
      },
      ...common,
    }),
    resolveRequest: useMutation({
      mutationFn: async (v: { requestId: number; action: 'approve' | 'reject' }) => successful(await api().guildRequestsResolve({ ...a, request_id: v.requestId, action: v.action })),
      onSuccess: (_r, v) => {
        client.setQueriesData<{ request_id: number }[]>({ queryKey: ['guildRequests'] }, (list) => list?.filter((r) => r.request_id !== v.requestId));
        invalidate(client, 'guild', 'guildLadder', 'guildBoard');
      },
      ...common,
    }),
    createCodes: useMutation({
      mutationFn: async (v: { count: number } | { addresses: string[] }) =>
        successful(await api().guildInviteCodeCreate({ ...a, ...('count' in v ? { count: v.count } : { l1_addresses: v.addresses.join(',') }) })).invite_codes,
      onSuccess: (codes) => {
        const k = ['guildInviteCodes', accountIndex];
        if (client.getQueryData(k)) client.setQueryData<InviteCode[]>(k, (list) => [...codes, ...(list ?? [])]);
        else invalidate(client, 'guildInviteCodes');
      },
      ...common,
    }),
    revokeCode: useMutation({
      mutationFn: async (code: string) => successful(await api().guildInviteCodeRevoke({ ...a, code })),
      onSuccess: (_r, code) => client.setQueryData<InviteCode[]>(['guildInviteCodes', accountIndex], (list) => (list ? withRevokedCode(list, code, Math.floor(Date.now() / 1000)) : list)),
      ...common,
    }),
    removeMember: useMutation({
      mutationFn: async (v: { guildId: number; address: string }) => successful(await api().guildMembersRemove({ ...a, l1_address: v.address })),
      onSuccess: (_r, v) => {
        editGuild(client, v.guildId, (g) => withoutMember(g, v.address));
        invalidate(client, 'guildLadder', 'guildBoard');
      },
      ...common,
    }),
    changeRole: useMutation({
      mutationFn: async (v: { guildId: number; address: string; role: Role }) => successful(await api().guildRoleUpdate({ ...a, l1_address: v.address, role: v.role })),
      onSuccess: (_r, v) => {
        editGuild(client, v.guildId, (g) => withRole(g, v.address, v.role, l1Address));
        setMembership((m) => membershipAfterRole(m, v.role));
        invalidate(client, 'guildBoard');
      },
      ...common,
    }),
    update: useMutation({
      mutationFn: async (v: { name: string; description: string; acceptsJoinRequests: boolean }) =>
        successful(await api().guildUpdate({ ...a, name: v.name, description: v.description, accepts_join_requests: v.acceptsJoinRequests })),
      onSuccess: (r) => {
        editGuild(client, r.guild_id, (g) => ({ ...g, name: r.name, description: r.description, accepts_join_requests: r.accepts_join_requests }));
        setMembership((m) => (m.guild ? { ...m, guild: { ...m.guild, name: r.name, description: r.description, accepts_join_requests: r.accepts_join_requests } } : m));
        invalidate(client, 'guildLadder');
      },
      ...common,
    }),
    archive: useMutation({
      mutationFn: async () => successful(await api().guildArchive(a)),
      onSuccess: () => {
        client.setQueryData(key, EMPTY_MEMBERSHIP);
        invalidate(client, 'guild', 'guildLadder', 'guildBoard');
      },
      ...common,
    }),
    optIn: useMutation({
      mutationFn: async (v: { guildId: number; optIn: boolean }) => successful(await api().guildDuelOptIn({ ...a, opt_in: v.optIn })),
      onSuccess: (r, v) => editGuild(client, v.guildId, (g) => withOptIn(g, l1Address, r.duel_opt_in)),
      onError: (e: unknown) => void showToastFromError(e),
    }),
  };
}
