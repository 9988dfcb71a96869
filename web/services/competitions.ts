// The exchange's competitions as the page reads them: the client record of a listed competition,
// their order and the list's query. The rankings pages and the market selector's banner read them.
import { useQuery } from '@tanstack/react-query';
import type { CompetitionsResult } from '../core/rest';
import { toMilliseconds } from '../core/state/calc/format';
import { apiGroup, successful } from '../core/state/query_client';

export const COMPETITIONS_FRESH_MS = 300_000;

export type CompetitionType = 'competition' | 'all' | 'weekly';

export interface Competition {
  id: string;
  competitionId: number | null;
  guildId?: number;
  type: CompetitionType;
  leaderboardKey?: string;
  name: string;
  description: string;
  nameTextKey?: string;
  descriptionTextKey?: string;
  /** milliseconds */
  startTime: number;
  /** milliseconds; null: no end */
  endTime: number | null;
  prizePool: string | null;
  scoring: string[];
}

/** A competition as the exchange lists it. */
export type RawCompetition = Pick<CompetitionsResult['competitions'][number], 'competition_id' | 'guild_id' | 'leaderboard_key' | 'start_time' | 'end_time' | 'metadata'>;

/** Name and description keys of the competition types (by id). */
export const COMPETITION_TYPE_KEYS: Readonly<Record<string, { name: string; description: string }>> = (() => {
  const out: Record<string, { name: string; description: string }> = {};
  for (const id of ['team', 'weight', 'team_2', 'roi', 'roi_2', 'roi_3_1', 'roi_3_2', 'market', 'region', 'commodity']) out[id] = { name: `competitions_${id}_name`, description: `competitions_${id}_description` };
  out.sharpe = { name: 'competitions_sharpe_ratio_name', description: 'competitions_sharpe_ratio_description' };
  for (const [id, key] of [
    ['mobile_perp_pnl', 'mobile_competition_perps_pnl'],
    ['mobile_spot_pnl', 'mobile_competition_spot_pnl'],
    ['mobile_perp_roi', 'mobile_competition_perps_roi'],
    ['mobile_spot_roi', 'mobile_competition_spot_roi'],
    ['rwa-challenge-pnl', 'competitions_pnl_vol_oi'],
    ['rwa-challenge-roi', 'competitions_roi_vol_oi'],
  ])
    out[id] = { name: `${key}_name`, description: `${key}_description` };
  return out;
})();

/**
 * A ranking entry's metadata: JSON first; only when that fails are single quotes read as double
 * quotes (so a name with an apostrophe keeps its row); anything else reads as empty.
 */
export function readMetadata(text: string | null | undefined): Record<string, unknown> {
  if (!text) return {};
  const parse = (t: string): Record<string, unknown> | null => {
    try {
      const v = JSON.parse(t) as unknown;
      return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
    } catch {
      return null;
    }
  };
  return parse(text) ?? parse(text.replace(/'/g, '"')) ?? {};
}

/** By end time, newest first, undated last; ties by id. */
export function sortCompetitions<T extends { id: string; endTime?: number | null }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => (b.endTime ?? -Infinity) - (a.endTime ?? -Infinity) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

function metadataOf(raw: unknown): Record<string, unknown> {
  if (typeof raw === 'string') return readMetadata(raw);
  return raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
}

const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

/** The client form of a listed competition; times of 0 (or absent) end read as no end. */
export function readCompetition(raw: RawCompetition): Competition {
  const meta = metadataOf(raw.metadata);
  const slug = text(meta.slug);
  const id = slug ?? String(raw.competition_id);
  const keys = COMPETITION_TYPE_KEYS[id];
  const columns = Array.isArray(meta.score_columns) ? meta.score_columns.filter((c): c is string => typeof c === 'string' && c !== '') : [];
  const end = Number(raw.end_time);
  return {
    id,
    competitionId: raw.competition_id,
    ...(raw.guild_id ? { guildId: raw.guild_id } : {}),
    type: 'competition',
    leaderboardKey: raw.leaderboard_key,
    name: text(meta.name) ?? raw.leaderboard_key,
    description: text(meta.description) ?? '',
    ...(keys ? { nameTextKey: keys.name, descriptionTextKey: keys.description } : {}),
    startTime: toMilliseconds(Number(raw.start_time) || 0),
    endTime: Number.isFinite(end) && end > 0 ? toMilliseconds(end) : null,
    prizePool: text(meta.prize_pool) ?? (typeof meta.prize_pool === 'number' ? String(meta.prize_pool) : null),
    scoring: columns,
  };
}

export function useCompetitions() {
  return useQuery({
    queryKey: ['competitions'],
    queryFn: async () => sortCompetitions(successful(await apiGroup('competitionApi').competitions()).competitions.map(readCompetition)),
    staleTime: COMPETITIONS_FRESH_MS,
    refetchOnMount: true,
    retry: 1,
  });
}
