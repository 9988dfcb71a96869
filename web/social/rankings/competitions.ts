// Competitions: the client record read from the exchange's list, the built-in points rankings, the
// competition-type texts, the score columns (header and value of each), the team leagues and the
// countdown and period texts.
import { numberFormatter, formatPercent, formatTwoSidedUsd, formatUsd, toMilliseconds } from '../../core/state/calc/format';
import type { CompetitionsResult } from '../../core/rest';
import { tr } from '../../ui/i18n';
import { metaNumber, metaText, readMetadata } from './model';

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

const pointsCompetition = (type: 'all' | 'weekly'): Competition => ({
  id: type,
  competitionId: null,
  type,
  name: 'Points',
  description: '',
  nameTextKey: 'competitions_points_name',
  descriptionTextKey: 'competitions_points_description',
  startTime: 0,
  endTime: null,
  prizePool: null,
  scoring: ['points'],
});

/** The two points rankings, never listed by the exchange. */
export const BUILT_IN_COMPETITIONS: Readonly<Record<'all' | 'weekly', Competition>> = { all: pointsCompetition('all'), weekly: pointsCompetition('weekly') };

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

/** What a route id asks for: a built-in ranking, a competition by number, or one from the list by id. */
export function routeLookup(id: string): { kind: 'builtIn'; competition: Competition } | { kind: 'byNumber'; id: number } | { kind: 'inList'; id: string } {
  if (id === 'all' || id === 'weekly') return { kind: 'builtIn', competition: BUILT_IN_COMPETITIONS[id] };
  if (/^\d+$/.test(id)) return { kind: 'byNumber', id: Number(id) };
  return { kind: 'inList', id };
}

// ---- score columns ------------------------------------------------------------------------------

export interface RankingRow {
  rank: number;
  l1_address: string;
  points: number;
  meta: Record<string, unknown>;
}

const twoDecimals = (v: number) => numberFormatter({ minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(v);
const capitalise = (s: string) => (s === '-' ? s : s.charAt(0).toUpperCase() + s.slice(1));
const percentOf = (v: number) => formatPercent(v / 100, 0, 2);
const compact = (v: number) => formatUsd(v, { compact: true });

/** Header text of a score column (any unknown column uses its own key). */
export function scoreHeader(column: string): string {
  switch (column) {
    case 'points':
      return tr('points', 'Points');
    case 'pnl':
      return tr('pnl', 'PnL');
    case 'roi':
      return tr('roi', 'ROI');
    case 'roi_ref':
      return tr('roi_ref', 'ROI + Ref');
    case 'volume':
      return tr('volume', 'Volume');
    case 'team_pnl':
      return tr('team_pnl', 'Team PnL');
    case 'members':
      return tr('members', 'Members');
    case 'team':
      return tr('team', 'Team');
    case 'level':
      return tr('level', 'League');
    case 'weight_class':
      return tr('weight_class', 'Weight class');
    case 'sharpe_ratio':
      return tr('sharpe_ratio', 'Sharpe ratio');
    case 'best_market':
      return tr('best_market', 'Top Market');
    case 'market':
      return tr('market', 'Market');
    case 'region':
      return tr('region', 'Region');
    case 'total_long_position_title':
      return tr('total_long_position_title', 'Total longs');
    case 'total_short_position_title':
      return tr('total_short_position_title', 'Total shorts');
    case 'oi':
      return tr('oi', 'Open interest');
    case 'score':
      return tr('score', 'Score');
    case 'prize':
      return tr('prize', 'Prize');
    default:
      return tr(column, column);
  }
}

/** The shown value of a score column for a ranking row. */
export function scoreValue(column: string, row: Pick<RankingRow, 'points' | 'meta'>): string {
  const m = row.meta;
  switch (column) {
    case 'points':
      // the points rankings carry the entry's own points; a competition's come in its metadata
      return twoDecimals('points' in m ? metaNumber(m, 'points') : row.points);
    case 'pnl':
    case 'volume':
    case 'team_pnl':
      return formatUsd(metaNumber(m, column));
    case 'roi':
    case 'roi_ref':
      return percentOf(metaNumber(m, column));
    case 'members':
    case 'team':
      return metaText(m, 'team');
    case 'level':
      return capitalise(metaText(m, 'level'));
    case 'weight_class':
      return capitalise(metaText(m, 'weight class'));
    case 'sharpe_ratio':
      return twoDecimals(metaNumber(m, 'sharpe'));
    case 'best_market':
      return metaText(m, 'favorite_market');
    case 'total_long_position_title':
      return compact(metaNumber(m, 'longs'));
    case 'total_short_position_title':
      return compact(metaNumber(m, 'shorts'));
    case 'oi':
      return formatTwoSidedUsd(metaNumber(m, 'oi'), { oneSided: true });
    case 'score':
      return twoDecimals(metaNumber(m, 'score'));
    case 'prize':
      return `${metaNumber(m, 'prize')} QRV`;
    default:
      return metaText(m, column);
  }
}

// ---- team leagues ---------------------------------------------------------------------------------

export const LEAGUES = ['League 1', 'League 2', 'League 3'] as const;
export const LEAGUE_ROWS = 9;

/** The team_2 ranking: the first 9 rows of each league in order, then the viewer's row when not among them. */
export function leagueRows<T extends { l1_address: string; meta: Record<string, unknown> }>(rows: readonly T[], viewer: string | null | undefined): T[] {
  const out: T[] = [];
  for (const league of LEAGUES) out.push(...rows.filter((r) => metaText(r.meta, 'level') === league).slice(0, LEAGUE_ROWS));
  const me = viewer ? viewer.toLowerCase() : null;
  if (me && !out.some((r) => r.l1_address.toLowerCase() === me)) {
    const mine = rows.find((r) => r.l1_address.toLowerCase() === me);
    if (mine) out.push(mine);
  }
  return out;
}

// ---- texts ------------------------------------------------------------------------------------------

/** Time left as "1d 02h 03m" (never below zero). */
export function endsInText(remainingMs: number): string {
  const minutesTotal = Math.max(0, Math.floor(remainingMs / 60_000));
  const days = Math.floor(minutesTotal / 1440);
  const hours = Math.floor((minutesTotal % 1440) / 60);
  const minutes = minutesTotal % 60;
  return `${days}d ${String(hours).padStart(2, '0')}h ${String(minutes).padStart(2, '0')}m`;
}
