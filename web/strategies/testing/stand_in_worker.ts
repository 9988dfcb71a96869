// A stand-in strategy worker for tests: speaks the worker protocol over its own copy of the strategy
// store, runs no engines (a started strategy simply stays running until stopped or completed), and
// can fail to initialise, never initialise, or fall silent.
import type { PageToWorker, WorkerToPage } from '../protocol';
import type { StrategyStore } from '../store';
import type { WorkerLike } from '../supervisor';

/** `deaf`: initialises but never acts on a stop (an engine stuck in an order operation). */
export type StandInVariant = 'ok' | 'failInit' | 'neverInit' | 'deaf';

export class StandInWorker implements WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent | Event) => void) | null = null;
  readonly received: PageToWorker[] = [];
  readonly engines = new Set<string>();
  terminated = false;
  silent = false;
  private readonly loaded: Promise<void>;

  constructor(
    readonly store: StrategyStore,
    readonly variant: StandInVariant = 'ok',
  ) {
    this.loaded = store.rehydrate();
  }

  postMessage(message: unknown): void {
    if (this.terminated) return;
    const m = message as PageToWorker;
    this.received.push(m);
    void this.handle(m);
  }

  terminate(): void {
    this.terminated = true;
  }

  private send(message: WorkerToPage): void {
    if (this.terminated) return;
    queueMicrotask(() => {
      if (!this.terminated) this.onmessage?.({ data: message } as MessageEvent);
    });
  }

  private async handle(m: PageToWorker): Promise<void> {
    await this.loaded;
    switch (m.kind) {
      case 'authenticate':
        if (this.variant === 'ok' || this.variant === 'deaf') this.send({ kind: 'initialised' });
        else if (this.variant === 'failInit') this.send({ kind: 'initFailed', error: 'missing signer' });
        return;
      case 'ping':
        if (!this.silent) this.send({ kind: 'pong' });
        return;
      case 'start': {
        if (this.engines.has(m.id)) return;
        if (m.record) await this.store.upsert(m.record);
        this.engines.add(m.id);
        this.send({ kind: 'event', id: m.id, event: { type: 'status', status: 'running' } });
        return;
      }
      case 'stop': {
        if (this.variant === 'deaf') return;
        this.engines.delete(m.id);
        const record = this.store.getState().strategies[m.id];
        if (record && record.progress.status === 'running') {
          await this.store.patchProgress(m.id, { status: 'aborted', reason: m.reason ?? 'Stopped by user', nextActionAt: null });
          this.send({ kind: 'event', id: m.id, event: { type: 'status', status: 'aborted', reason: m.reason, record: this.store.getState().strategies[m.id] } });
        }
        await this.idleCheck();
        return;
      }
      case 'remove':
        if (!this.engines.has(m.id)) await this.store.remove(m.id);
        await this.idleCheck();
        return;
    }
  }

  /** Ends a strategy as its engine would. */
  async complete(id: string): Promise<void> {
    this.engines.delete(id);
    await this.store.patchProgress(id, { status: 'completed', nextActionAt: null });
    this.send({ kind: 'event', id, event: { type: 'status', status: 'completed', record: this.store.getState().strategies[id] } });
    await this.idleCheck();
  }

  private async idleCheck(): Promise<void> {
    if (this.engines.size > 0) return;
    await this.store.waitForWrites();
    this.send({ kind: 'idle' });
  }
}
