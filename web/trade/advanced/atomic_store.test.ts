import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppState } from '../../core/state/app_state';
import { initCoreForTest } from '../../core/state/testing/core_services';
import { atomicBasketActions, saveBasket } from './atomic_store';

const initial = useAppState.getState();
const prefs = () => useAppState.getState().preferences;

beforeEach(() => {
  initCoreForTest();
  useAppState.setState(initial, true);
});

describe('basket preferences', () => {
  it('the first leg switches auto-balance on, a hand edit off; loading a saved basket leaves reduce-only', () => {
    const a = atomicBasketActions(useAppState);
    useAppState.getState().setPreference('atomicAutoBalance', false);
    a.addOrUpdateLeg({ marketId: 1, isAsk: 0, percentage: '0' });
    a.addOrUpdateLeg({ marketId: 2, isAsk: 0, percentage: '0' });
    a.addOrUpdateLeg({ marketId: 3, isAsk: 0, percentage: '0' });
    a.addOrUpdateLeg({ marketId: 4, isAsk: 1, percentage: '0' });
    expect(prefs().atomicAutoBalance).toBe(true);
    expect(prefs().currentAtomic.items.map((i) => i.percentage)).toEqual(['16.67', '16.67', '16.66', '50.00']);
    a.addOrUpdateLeg({ marketId: 4, isAsk: 1, percentage: '40' });
    expect(prefs().atomicAutoBalance).toBe(false);
    useAppState.getState().setPreference('atomicReduceOnly', true);
    a.load([{ marketId: 9, isAsk: 1, percentage: '100.00' }]);
    expect(prefs().atomicReduceOnly).toBe(false);
    expect(prefs().currentAtomic.items).toEqual([{ marketId: 9, isAsk: 1, percentage: '100.00' }]);
  });
});

describe('saving a basket', () => {
  const api = () => ({ create: vi.fn(async () => ({})), update: vi.fn(async () => ({})), delete: vi.fn(async () => ({})) });
  const many = Array.from({ length: 81 }, (_, k) => ({ id: k + 1, account_index: 7, name: String(1000 + k), legs: [] }));

  it('creates with legs as JSON text (base amount 1 when none) after pruning the oldest above 80', async () => {
    const a = api();
    await saveBasket(a, many, [{ marketId: 1, isAsk: 0, percentage: '50' }], '1700000000000');
    expect(a.delete).toHaveBeenCalledWith({ id: 1 });
    expect(a.create).toHaveBeenCalledWith({ name: '1700000000000', legs: '[{"market_id":1,"is_ask":0,"base_amount":1,"percentage":50}]' });
  });

  it('updates a matching saved basket and never prunes the one being updated', async () => {
    const a = api();
    await saveBasket(a, many, [{ marketId: 1, isAsk: 1, percentage: '100', baseAmount: 25 }], '1700000000001', 1);
    expect(a.delete).not.toHaveBeenCalled();
    expect(a.update).toHaveBeenCalledWith({ id: 1, name: '1700000000001', legs: '[{"market_id":1,"is_ask":1,"base_amount":25,"percentage":100}]' });
  });
});
