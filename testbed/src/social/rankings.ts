// Competitions and their rankings, the points rankings ("all", "weekly") and live points totals.
// Competition metadata is kept as the text a test gave (single quotes and all), as the exchange
// sends it; a ranking lists its entries in the given order, ranked from 1.
import { ExchangeError } from '../errors.ts';

export interface CompetitionRecord {
  competition_id: number;
  guild_id: number;
  leaderboard_key: string;
  start_time: number;
  end_time: number;
  metadata: string;
  created_at: number;
  updated_at: number;
}

export interface RankingEntry {
  l1_address: string;
  points: number;
  metadata: string;
}

const bad = (message: string) => new ExchangeError(20001, message);
const isAddress = (v: unknown): v is string => typeof v === 'string' && /^0x[0-9a-fA-F]{40}$/.test(v);

function object(v: unknown, name: string): Record<string, unknown> {
  if (v === null || typeof v !== 'object' || Array.isArray(v)) throw bad(`${name} must be an object`);
  return v as Record<string, unknown>;
}

function time(v: unknown, name: string): number {
  if (v === undefined || v === null) return 0;
  if (typeof v !== 'number' || !Number.isSafeInteger(v) || v < 0) throw bad(`${name} must be seconds or milliseconds`);
  return v;
}

/** Metadata is text on the wire; an object given by a test is written as JSON. */
function metadataText(v: unknown, name: string): string {
  if (v === undefined || v === null) return '{}';
  if (typeof v === 'string') return v;
  if (typeof v === 'object' && !Array.isArray(v)) return JSON.stringify(v);
  throw bad(`${name} must be text or an object`);
}

export function readCompetition(raw: unknown, i: number, nowSeconds: number): CompetitionRecord {
  const c = object(raw, `competitions[${i}]`);
  if (typeof c.competition_id !== 'number' || !Number.isSafeInteger(c.competition_id) || c.competition_id <= 0) throw bad(`competitions[${i}].competition_id must be a positive integer`);
  if (typeof c.leaderboard_key !== 'string' || c.leaderboard_key === '') throw bad(`competitions[${i}].leaderboard_key must be text`);
  const guild = c.guild_id ?? 0;
  if (typeof guild !== 'number' || !Number.isSafeInteger(guild) || guild < 0) throw bad(`competitions[${i}].guild_id must be an integer`);
  return {
    competition_id: c.competition_id,
    guild_id: guild,
    leaderboard_key: c.leaderboard_key,
    start_time: time(c.start_time, `competitions[${i}].start_time`),
    end_time: time(c.end_time, `competitions[${i}].end_time`),
    metadata: metadataText(c.metadata, `competitions[${i}].metadata`),
    created_at: nowSeconds,
    updated_at: nowSeconds,
  };
}

export function readRankingEntry(raw: unknown, key: string, i: number): RankingEntry {
  const e = object(raw, `rankings.${key}[${i}]`);
  if (!isAddress(e.l1_address)) throw bad(`rankings.${key}[${i}].l1_address must be an address`);
  const points = e.points ?? 0;
  if (typeof points !== 'number' || !Number.isFinite(points)) throw bad(`rankings.${key}[${i}].points must be a number`);
  return { l1_address: e.l1_address, points, metadata: metadataText(e.metadata, `rankings.${key}[${i}].metadata`) };
}

export class Rankings {
  private competitions: CompetitionRecord[] = [];
  private boards = new Map<string, RankingEntry[]>();
  private live = new Map<number, number>();
  /** told of every live-points total set (the stream's `live_points/<account>` channel) */
  onLivePoints: ((account: number, total: number) => void) | undefined;

  reset(): void {
    this.competitions = [];
    this.boards.clear();
    this.live.clear();
  }

  setCompetitions(list: CompetitionRecord[]): void {
    const ids = new Set<number>();
    for (const c of list) {
      if (ids.has(c.competition_id)) throw bad(`competition ${c.competition_id} is listed twice`);
      ids.add(c.competition_id);
    }
    this.competitions = list;
  }

  setRanking(key: string, entries: RankingEntry[]): void {
    this.boards.set(key, entries);
  }

  setLivePoints(account: number, total: number): void {
    this.live.set(account, total);
    this.onLivePoints?.(account, total);
  }

  /** Every competition, or the one asked for (404 with 29404 when there is none). */
  list(id?: number): { code: number; competitions: CompetitionRecord[] } {
    if (id === undefined) return { code: 200, competitions: this.competitions };
    const found = this.competitions.filter((c) => c.competition_id === id);
    if (found.length === 0) throw new ExchangeError(29404, 'competition not found', 404);
    return { code: 200, competitions: found };
  }

  /**
   * A ranking: a competition's by its leaderboard key (the competition id asked for), else the
   * points ranking of the type. Entries are ranked in order; an address not in the ranking gets its
   * own unranked entry at the end (entry 0), as the exchange answers a viewer without a place.
   */
  ranking(type: string, competitionKey: string | undefined, viewer: string | undefined): { entries: (RankingEntry & { entry: number; entryId: number })[] } {
    const key = competitionKey || type;
    const list = this.boards.get(key) ?? [];
    const entries = list.map((e, i) => ({ ...e, entry: i + 1, entryId: i + 1 }));
    if (viewer && !list.some((e) => e.l1_address.toLowerCase() === viewer.toLowerCase())) entries.push({ l1_address: viewer, points: 0, metadata: '{}', entry: 0, entryId: 0 });
    return { entries };
  }

  livePoints(account: number): number {
    return this.live.get(account) ?? 0;
  }
}
