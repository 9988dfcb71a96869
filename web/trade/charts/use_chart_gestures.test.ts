import { describe, expect, it, vi } from 'vitest';

vi.mock('../order/actions', () => ({ openModifyOrderForm: vi.fn(), useCancelOrder: vi.fn(), useModifyOrder: vi.fn() }));
vi.mock('../order/actions/strategy_orders', () => ({ selectStrategyManagedOrderIds: () => new Set() }));

const { settleOptimistic } = await import('./use_chart_gestures');

const pill = (id: string, price: number) => ({ id, price, kind: 'order' as const, data: { overlayType: 'order' as const, lineColor: '#fff', priceText: '' } });

describe('optimistic line prices', () => {
  it('keep the dropped price until the stored order is within one display tick, or the order is gone', () => {
    const optimistic = new Map([
      ['order-1', 101.5],
      ['order-2', 99],
      ['order-3', 50],
    ]);
    const next = settleOptimistic(optimistic, [pill('order-1', 100), pill('order-2', 98.99)], 0.01);
    expect([...next]).toEqual([['order-1', 101.5]]);
  });
});
