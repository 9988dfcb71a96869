// Saved atomic baskets per account: create, update, get, list and delete. Legs arrive as JSON text
// [{market_id, is_ask, base_amount, percentage}] and are checked before anything is stored.
import { ExchangeError } from '../errors.ts';
import { marketById } from '../markets.ts';

export interface SavedLeg {
  market_id: number;
  is_ask: boolean;
  base_amount: string;
  percentage: number;
}

export interface SavedAtomicOrder {
  id: number;
  account_index: number;
  name: string;
  legs: SavedLeg[];
}

/** The most legs one saved basket may hold. */
export const MAX_SAVED_LEGS = 40;
/** The most baskets one account may keep. */
export const MAX_SAVED_BASKETS = 100;

const bad = (why: string) => new ExchangeError(20001, `invalid param: ${why}`);

export function parseLegs(text: string): SavedLeg[] {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    throw bad('legs must be JSON');
  }
  if (!Array.isArray(raw) || raw.length === 0 || raw.length > MAX_SAVED_LEGS) throw bad(`legs must be a list of 1 to ${MAX_SAVED_LEGS} legs`);
  const seen = new Set<number>();
  return raw.map((x: unknown) => {
    const o = (x ?? {}) as Record<string, unknown>;
    const market = o.market_id;
    if (typeof market !== 'number' || !Number.isInteger(market) || !marketById(market)) throw bad('legs: unknown market_id');
    if (seen.has(market)) throw bad('legs: one leg per market');
    seen.add(market);
    const isAsk = o.is_ask === true || o.is_ask === 1 ? true : o.is_ask === false || o.is_ask === 0 ? false : null;
    if (isAsk === null) throw bad('legs: is_ask must be 0, 1 or a boolean');
    const base = String(o.base_amount ?? '');
    if (!/^\d{1,15}$/.test(base)) throw bad('legs: base_amount must be a whole number');
    const pct = o.percentage;
    if (typeof pct !== 'number' || !Number.isFinite(pct) || pct < 0 || pct > 100) throw bad('legs: percentage must be a number from 0 to 100');
    return { market_id: market, is_ask: isAsk, base_amount: base, percentage: pct };
  });
}

function checkName(name: string): string {
  if (name.length === 0 || name.length > 64) throw bad('name must have 1 to 64 characters');
  return name;
}

export class SavedAtomicOrders {
  private byId = new Map<number, SavedAtomicOrder>();
  private nextId = 1;

  reset(): void {
    this.byId.clear();
    this.nextId = 1;
  }

  list(account: number): SavedAtomicOrder[] {
    return [...this.byId.values()].filter((o) => o.account_index === account).sort((a, b) => a.id - b.id);
  }

  private owned(account: number, id: number): SavedAtomicOrder {
    const o = this.byId.get(id);
    if (!o || o.account_index !== account) throw bad('atomic order not found');
    return o;
  }

  get(account: number, id: number): SavedAtomicOrder {
    return this.owned(account, id);
  }

  create(account: number, name: string, legsText: string): SavedAtomicOrder {
    const legs = parseLegs(legsText);
    if (this.list(account).length >= MAX_SAVED_BASKETS) throw bad(`at most ${MAX_SAVED_BASKETS} saved atomic orders`);
    const o = { id: this.nextId++, account_index: account, name: checkName(name), legs };
    this.byId.set(o.id, o);
    return o;
  }

  update(account: number, id: number, name: string, legsText: string): SavedAtomicOrder {
    const o = this.owned(account, id);
    const legs = parseLegs(legsText);
    o.name = checkName(name);
    o.legs = legs;
    return o;
  }

  delete(account: number, id: number): void {
    this.owned(account, id);
    this.byId.delete(id);
  }
}
