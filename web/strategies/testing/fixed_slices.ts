// A test-only strategy kind: `sliceCount` immediate-or-cancel slices of `sliceSize` every
// `intervalMs`, crossing the index price by `crossPercent` (5 by default); after the last slice the unfilled rest is sent once
// more, then the strategy completes. The slice counter is saved with each slice's order.
import Decimal from 'decimal.js';
import { StrategyEngineBase, registerStrategyKind, type EngineDeps, type EngineInit } from '../worker/engine';
import { ORDER_TYPE_MARKET, minimumOrderSize, toUnits } from '../worker/order_client';

export const FIXED_SLICES = 'fixed-slices';
const CROSS = 0.05;

export class FixedSlicesEngine extends StrategyEngineBase {
  readonly kind = FIXED_SLICES;
  protected readonly reportName = FIXED_SLICES;

  constructor(init: EngineInit, deps: EngineDeps) {
    super(init, deps);
    this.progress.consumedSlices ??= 0;
  }

  private get sliceCount(): number {
    return Number(this.config.sliceCount);
  }

  private remaining(): number {
    return new Decimal(this.config.totalSize).minus(this.progress.filledBaseAmount).toNumber();
  }

  protected async onStart(): Promise<void> {
    await this.step();
  }

  private async step(): Promise<void> {
    const consumed = this.progress.consumedSlices ?? 0;
    if (consumed < this.sliceCount) {
      await this.send(Math.min(Number(this.config.sliceSize), this.remaining()), consumed + 1);
      if (!this.isRunning()) return;
      if ((this.progress.consumedSlices ?? 0) < this.sliceCount) {
        this.schedule(Number(this.config.intervalMs), 'slice', () => this.step());
        return;
      }
    }
    // the rest, once
    const rest = this.remaining();
    if (this.market && rest >= minimumOrderSize(this.market)) await this.send(rest, this.sliceCount);
    this.complete();
  }

  private async send(size: number, consumedAfter: number): Promise<void> {
    const index = this.deps.marketData.getIndexPrice(this.config.marketId);
    const market = this.market;
    if (!market || index === null || size <= 0) {
      this.progress.consumedSlices = consumedAfter;
      return;
    }
    const isAsk = Number(this.config.isAsk);
    const cross = this.config.crossPercent === undefined ? CROSS : Number(this.config.crossPercent) / 100;
    const price = new Decimal(index).times(isAsk ? 1 - cross : 1 + cross).toNumber();
    this.progress.consumedSlices = consumedAfter;
    const result = await this.operation('submit', { orderType: ORDER_TYPE_MARKET }, () =>
      this.deps.orderClient.submitOrder(
        {
          accountIndex: this.config.accountIndex,
          orderBookIndex: this.config.marketId,
          baseAmount: toUnits(size, market.size_decimals),
          price: Math.max(1, toUnits(price, market.price_decimals)),
          isAsk,
          orderType: ORDER_TYPE_MARKET,
          timeInForce: 0,
          reduceOnly: this.config.reduceOnly ? 1 : 0,
          triggerPrice: 0,
          orderExpiry: 0,
          strategyOrderKind: 0,
        },
        { progress: { consumedSlices: consumedAfter } },
      ),
    );
    if (result) this.applyOrderUpdate(result.order, false, null);
  }
}

registerStrategyKind(FIXED_SLICES, (init, deps) => new FixedSlicesEngine(init, deps));
