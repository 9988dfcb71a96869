// Competitions: the client record read from the exchange's list, the built-in points rankings, the
// competition-type texts, the score columns (header and value of each), the team leagues and the
// countdown and period texts.
import { numberFormatter, formatPercent, formatTwoSidedUsd, formatUsd } from '../../core/state/calc/format';
import type { Competition } from '../../services/competitions';
import { tr } from '../../ui/i18n';
import { metaNumber, metaText } from './model';

export { COMPETITION_TYPE_KEYS, readCompetition } from '../../services/competitions';
export type { Competition, CompetitionType, RawCompetition } from '../../services/competitions';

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
