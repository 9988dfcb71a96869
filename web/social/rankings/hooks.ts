// Data hooks of the rankings: competitions (the list, one by number, the one a route names), the
// ranking of a competition or of points, and the live points total of an account.
import { useEffect } from 'react';
import { useQuery } from '@tanstack/react-query';
import { apiErrorStatus } from '../../core/rest';
import { apiGroup, successful } from '../../core/state/query_client';
import { useWebSocketState } from '../../core/stream/page_store';
import { COMPETITIONS_FRESH_MS, readCompetition, useCompetitions, type Competition } from '../../services/competitions';
import { routeLookup, type RankingRow } from './competitions';
import { readMetadata } from './model';

export { useCompetitions };
export const POINTS_REFRESH_MS = 5_000;
export const LIVE_POINTS_REFRESH_MS = 120_000;

/** An answer that means "there is no such competition": HTTP 404 or the exchange's 29404. */
export function isMissingCompetition(error: unknown): boolean {
  if (apiErrorStatus(error) === 404) return true;
  return error instanceof Error && (error as { code?: number }).code === 29404;
}

async function competitionByNumber(id: number): Promise<Competition | null> {
  try {
    const list = successful(await apiGroup('competitionApi').competitions({ competition_id: id })).competitions;
    return list.length > 0 ? readCompetition(list[0]) : null;
  } catch (e) {
    if (isMissingCompetition(e)) return null;
    throw e;
  }
}

/** The competition a route id names; null once known to be missing. */
export function useRouteCompetition(routeId: string): { competition: Competition | null | undefined; isError: boolean; refetch: () => void } {
  const lookup = routeLookup(routeId);
  const list = useCompetitions();
  const byNumber = useQuery({
    queryKey: ['competitions', 'id', lookup.kind === 'byNumber' ? lookup.id : -1],
    queryFn: () => competitionByNumber(lookup.kind === 'byNumber' ? lookup.id : -1),
    enabled: lookup.kind === 'byNumber',
    staleTime: COMPETITIONS_FRESH_MS,
    retry: 1,
  });
  if (lookup.kind === 'builtIn') return { competition: lookup.competition, isError: false, refetch: () => {} };
  if (lookup.kind === 'byNumber') return { competition: byNumber.data, isError: byNumber.isError && byNumber.data === undefined, refetch: () => void byNumber.refetch() };
  return {
    competition: list.data ? (list.data.find((c) => c.id === lookup.id) ?? null) : undefined,
    isError: list.isError && !list.data,
    refetch: () => void list.refetch(),
  };
}

export function readRanking(entries: readonly { l1_address: string; points: number; entry: number; metadata: string }[]): RankingRow[] {
  return entries.map((e) => ({ rank: Number(e.entry) || 0, l1_address: e.l1_address, points: Number(e.points) || 0, meta: readMetadata(e.metadata) }));
}

/** A ranking (a competition's by its leaderboard key, else the points ranking of its type). */
export function useRanking(competition: Competition | null | undefined, address: string, options: { enabled: boolean; token?: string | null; refetchInterval?: number }) {
  const params = { l1_address: address, type: competition?.type ?? 'competition', competition_id: competition?.leaderboardKey };
  return useQuery({
    queryKey: ['leaderboard', params, options.token != null],
    queryFn: async () =>
      readRanking(
        (
          await apiGroup('accountApi').leaderboard({
            type: params.type,
            ...(address ? { l1_address: address } : {}),
            ...(params.competition_id ? { competition_id: params.competition_id } : {}),
            ...(options.token ? { authorization: options.token } : {}),
          })
        ).entries,
      ),
    enabled: options.enabled && competition != null,
    refetchInterval: options.refetchInterval,
  });
}

/** The REST total of an account's live points (every 120 s). */
export function useLivePointsTotal(accountIndex: number | null, token: string | null, enabled: boolean) {
  return useQuery({
    queryKey: ['livePointsTotal', accountIndex, token != null],
    queryFn: async () => successful(await apiGroup('livePointsApi').livePointsTotal({ account_index: accountIndex!, ...(token ? { authorization: token } : {}) })).total_live_points,
    enabled: enabled && accountIndex !== null && accountIndex >= 0,
    refetchInterval: LIVE_POINTS_REFRESH_MS,
  });
}

/**
 * Keeps the account's live points channel open while mounted (with a token). A page opened before
 * the stream connects subscribes once it does, and again on every new connection.
 */
export function useLivePointsChannel(accountIndex: number | null, token: string | null): void {
  const ws = useWebSocketState((s) => s.ws);
  const subscribe = useWebSocketState((s) => s.subscribeLivePoints);
  const unsubscribe = useWebSocketState((s) => s.unsubscribeLivePoints);
  useEffect(() => {
    if (ws === null || accountIndex === null || accountIndex < 0 || !token) return;
    subscribe(accountIndex, token);
    return () => unsubscribe(accountIndex);
  }, [ws, accountIndex, token, subscribe, unsubscribe]);
}

/** The shown total: the larger of the stream's and the REST value when both exist, else whichever does. */
export function shownLivePoints(stream: number | null | undefined, rest: number | null | undefined): number | null {
  const s = typeof stream === 'number' && Number.isFinite(stream) ? stream : null;
  const r = typeof rest === 'number' && Number.isFinite(rest) ? rest : null;
  if (s !== null && r !== null) return Math.max(s, r);
  return s ?? r;
}
