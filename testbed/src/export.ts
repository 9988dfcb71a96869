// History exports: `GET /api/v1/export` writes an account's trades or funding payments in a time
// range as a CSV file and answers the address where the file will be ready; the file is served
// under /__testbed/files/<id>.csv. The control route `POST /__testbed/export` decides how the next
// files behave (how many reads answer 404 first, a failing status, a dropped connection).
import { ExchangeError } from './errors.ts';
import type { Exchange } from './exchange.ts';
import { fmt } from './decimal.ts';
import { marketById } from './markets.ts';

export const FILES_PREFIX = '/__testbed/files/';
const YEAR_MS = 365 * 86_400_000;

// ---- CSV writing ------------------------------------------------------------------------------

/** A cell is a number when it is written by the exchange as a plain decimal. */
const NUMBER = /^-?\d+(\.\d+)?$/;

/**
 * One CSV cell. Text that a spreadsheet would read as a formula (starting with =, +, -, @, a tab or
 * a carriage return) gets a leading apostrophe so that it stays text; plain decimals, negative ones
 * included, are left as they are. Cells holding a comma, a quote or a line break are quoted with
 * inner quotes doubled.
 */
export function csvCell(value: string | number | boolean): string {
  let text = String(value);
  if (typeof value === 'string' && !NUMBER.test(text) && /^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** Header and rows, each line ended by "\n". */
export function csvText(header: readonly string[], rows: readonly (readonly (string | number | boolean)[])[]): string {
  return [header, ...rows].map((r) => r.map(csvCell).join(',') + '\n').join('');
}

export const TRADE_COLUMNS = ['timestamp', 'market', 'side', 'role', 'type', 'price', 'size', 'value', 'fee', 'trade_id'] as const;
export const FUNDING_COLUMNS = ['timestamp', 'market', 'position_side', 'position_size', 'rate', 'payment', 'funding_id'] as const;

export interface ExportQuery {
  type: 'trade' | 'funding';
  account: number;
  marketId?: number;
  start: number;
  end: number;
  side: 'all' | 'long' | 'short';
  role: 'all' | 'maker' | 'taker';
  tradeType: string;
}

/** The trade rows of an account's venue trades that pass the query, oldest first. */
export function tradeCsvRows(trades: readonly Record<string, unknown>[], q: ExportQuery): string[][] {
  const out: string[][] = [];
  for (const t of trades) {
    const ts = Number(t.timestamp);
    if (ts < q.start || ts > q.end) continue;
    if (q.marketId !== undefined && t.market_id !== q.marketId) continue;
    const isAsk = t.ask_account_id === q.account;
    const side = isAsk ? 'short' : 'long';
    const role = isAsk === t.is_maker_ask ? 'maker' : 'taker';
    if (q.side !== 'all' && side !== q.side) continue;
    if (q.role !== 'all' && role !== q.role) continue;
    if (q.tradeType !== 'all' && t.type !== q.tradeType) continue;
    out.push([
      String(ts),
      String(t.market_symbol ?? marketById(Number(t.market_id))?.symbol ?? t.market_id),
      isAsk ? 'sell' : 'buy',
      role,
      String(t.type),
      String(t.price),
      String(t.size),
      String(t.usd_amount),
      String(role === 'maker' ? t.maker_fee : t.taker_fee),
      String(t.trade_id_str ?? t.trade_id),
    ]);
  }
  return out;
}

interface FundingLike {
  id: number;
  timestamp: number;
  market_id: number;
  change: bigint;
  rate: string;
  size: bigint;
  side: 'long' | 'short';
}

export function fundingCsvRows(fundings: readonly FundingLike[], q: ExportQuery): string[][] {
  return fundings
    .filter((f) => f.timestamp >= q.start && f.timestamp <= q.end)
    .filter((f) => q.marketId === undefined || f.market_id === q.marketId)
    .filter((f) => q.side === 'all' || f.side === q.side)
    .map((f) => {
      const m = marketById(f.market_id);
      return [String(f.timestamp), m?.symbol ?? String(f.market_id), f.side, fmt(f.size, m?.size_decimals ?? 0), f.rate, fmt(f.change, 6), String(f.id)];
    });
}

// ---- prepared files ---------------------------------------------------------------------------

export interface FileBehaviour {
  /** reads answering 404 before the file is served */
  ready_after_polls: number;
  /** a status every read answers instead of the file */
  fail_status?: number;
  /** reads close the connection without an answer */
  drop?: boolean;
}

interface PreparedFile {
  body: string;
  reads: number;
  behaviour: FileBehaviour;
}

export type FileAnswer = { kind: 'file'; body: string } | { kind: 'status'; status: number } | { kind: 'drop' };

export class ExportDesk {
  private files = new Map<string, PreparedFile>();
  private next = 1;
  behaviour: FileBehaviour = { ready_after_polls: 0 };

  add(body: string): string {
    const id = `export-${this.next++}`;
    this.files.set(id, { body, reads: 0, behaviour: { ...this.behaviour } });
    return id;
  }

  read(id: string): FileAnswer {
    const f = this.files.get(id);
    if (!f) return { kind: 'status', status: 404 };
    f.reads += 1;
    if (f.behaviour.drop) return { kind: 'drop' };
    if (f.behaviour.fail_status !== undefined) return { kind: 'status', status: f.behaviour.fail_status };
    if (f.reads <= f.behaviour.ready_after_polls) return { kind: 'status', status: 404 };
    return { kind: 'file', body: f.body };
  }

  /** the file's bytes whatever its behaviour (for checks) */
  body(id: string): string | undefined {
    return this.files.get(id)?.body;
  }

  reset(): void {
    this.files.clear();
    this.next = 1;
    this.behaviour = { ready_after_polls: 0 };
  }
}

const desks = new WeakMap<Exchange, ExportDesk>();

export function exportDesk(exchange: Exchange): ExportDesk {
  let d = desks.get(exchange);
  if (!d) desks.set(exchange, (d = new ExportDesk()));
  return d;
}

/** Parses the control body of `POST /__testbed/export`. */
export function fileBehaviour(b: Record<string, unknown>): FileBehaviour {
  const polls = b.ready_after_polls ?? 0;
  if (typeof polls !== 'number' || !Number.isInteger(polls) || polls < 0 || polls > 10_000) throw new Error('ready_after_polls must be an integer from 0 to 10000');
  const fail = b.fail_status;
  if (fail !== undefined && fail !== null && (typeof fail !== 'number' || !Number.isInteger(fail) || fail < 100 || fail > 599)) throw new Error('fail_status must be an HTTP status');
  const drop = b.drop;
  if (drop !== undefined && drop !== null && typeof drop !== 'boolean') throw new Error('drop must be true or false');
  return { ready_after_polls: polls, ...(typeof fail === 'number' ? { fail_status: fail } : {}), ...(drop ? { drop: true } : {}) };
}

const choice = <T extends string>(value: string | undefined, allowed: readonly T[], name: string): T => {
  const v = (value === undefined || value === '' ? allowed[0] : value) as T;
  if (!allowed.includes(v)) throw new ExchangeError(20001, `invalid param: ${name}`);
  return v;
};

/** Reads the export query; refuses a bad type (22506), a missing or reversed range, and more than a year (22502). */
export function exportQuery(get: (name: string) => string | undefined, account: number): ExportQuery {
  const type = get('type');
  if (type !== 'trade' && type !== 'funding') throw new ExchangeError(22506, 'Invalid export type');
  const num = (name: string) => {
    const v = get(name);
    if (v === undefined || v === '') throw new ExchangeError(22503, 'both start_timestamp and end_timestamp must be provided');
    if (!/^\d{1,15}$/.test(v)) throw new ExchangeError(20001, `invalid param: ${name}`);
    return Number(v);
  };
  const start = num('start_timestamp');
  const end = num('end_timestamp');
  if (start > end) throw new ExchangeError(22501, 'start_timestamp must be before end_timestamp');
  if (end - start > YEAR_MS) throw new ExchangeError(22502, 'Export time range cannot exceed 1 year');
  const market = get('market_id');
  let marketId: number | undefined;
  if (market !== undefined && market !== '' && market !== '255') {
    if (!/^\d{1,5}$/.test(market)) throw new ExchangeError(20001, 'invalid param: market_id');
    marketId = Number(market);
  }
  const aggregate = get('aggregate');
  if (aggregate !== undefined && aggregate !== '' && aggregate !== 'true' && aggregate !== 'false') throw new ExchangeError(20001, 'invalid param: aggregate');
  return {
    type,
    account,
    marketId,
    start,
    end,
    side: choice(get('side'), ['all', 'long', 'short'] as const, 'side'),
    role: choice(get('role'), ['all', 'maker', 'taker'] as const, 'role'),
    tradeType: choice(get('trade_type'), ['all', 'trade', 'liquidation', 'deleverage', 'market-settlement'] as const, 'trade_type'),
  };
}

/** Writes the export's file; nothing in range refuses with 22504. */
export function prepareExport(exchange: Exchange, q: ExportQuery): { id: string; body: string } {
  const acc = exchange.account(q.account);
  const body =
    q.type === 'trade'
      ? (() => {
          const rows = tradeCsvRows(acc.ledger.trades, q);
          if (rows.length === 0) throw new ExchangeError(22504, 'No export data found for the given parameters');
          return csvText(TRADE_COLUMNS, rows);
        })()
      : (() => {
          const rows = fundingCsvRows(acc.ledger.fundings, q);
          if (rows.length === 0) throw new ExchangeError(22504, 'No export data found for the given parameters');
          return csvText(FUNDING_COLUMNS, rows);
        })();
  const id = exportDesk(exchange).add(body);
  return { id, body };
}
