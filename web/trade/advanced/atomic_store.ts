// The basket operations on the persisted preferences (`currentAtomic`, `atomicAutoBalance`,
// `atomicInput`), and saving a basket to the exchange with the oldest entry pruned above 80.
import type { AppStore } from '../../core/state/store';
import { addOrUpdateLeg, basketToPrune, removeLeg, restLegs, reverseLegs, setAutoBalance, sortLegs, type AtomicItem, type Basket, type ServerBasket } from './atomic';

type Store = Pick<AppStore, 'getState'>;

function basketOf(store: Store): Basket {
  const p = store.getState().preferences;
  return { items: p.currentAtomic.items, autoBalance: p.atomicAutoBalance };
}

function write(store: Store, basket: Basket): void {
  const s = store.getState();
  s.setPreference('currentAtomic', { items: basket.items });
  if (s.preferences.atomicAutoBalance !== basket.autoBalance) s.setPreference('atomicAutoBalance', basket.autoBalance);
}

export function atomicBasketActions(store: Store) {
  return {
    addOrUpdateLeg: (leg: AtomicItem) => write(store, addOrUpdateLeg(basketOf(store), leg)),
    removeLeg: (marketId: number) => write(store, removeLeg(basketOf(store), marketId)),
    sortLegs: () => write(store, { ...basketOf(store), items: sortLegs(basketOf(store).items) }),
    reverse: () => write(store, { ...basketOf(store), items: reverseLegs(basketOf(store).items) }),
    setAutoBalance: (on: boolean) => write(store, setAutoBalance(basketOf(store), on)),
    setAmount: (orderSize: string, sizeType: 'size' | 'percentage') => store.getState().setPreference('atomicInput', { orderSize, sizeType }),
    /** a saved basket replaces the current one and switches reduce-only off */
    load: (items: readonly AtomicItem[]) => {
      store.getState().setPreference('atomicReduceOnly', false);
      write(store, { ...basketOf(store), items: items.map(({ marketId, isAsk, percentage, baseAmount }) => ({ marketId, isAsk, percentage, ...(baseAmount ? { baseAmount } : {}) })) });
    },
  };
}

export interface SavedBasketApi {
  create(request: { name: string; legs: string }): Promise<unknown>;
  update(request: { id: number; name: string; legs: string }): Promise<unknown>;
  delete(request: { id: number }): Promise<unknown>;
}

/** Saves a basket: the oldest saved entry goes first when more than 80 are kept (never the one being updated). */
export async function saveBasket(api: SavedBasketApi, cached: readonly ServerBasket[], items: readonly (AtomicItem & { baseAmount?: number })[], name: string, id?: number): Promise<void> {
  const prune = basketToPrune(cached, id);
  if (prune) await api.delete({ id: prune.id });
  const legs = JSON.stringify(restLegs(items));
  if (id === undefined) await api.create({ name, legs });
  else await api.update({ id, name, legs });
}
