// The page side of a harness whose strategy worker runs on stepped time (stepped_worker_boot.ts is
// the worker's side): the page's held time, kept across reloads of the tab, and the steps sent to
// the worker until it has answered them.

const HELD_KEY = 'harness-now';

export class SteppedPageTime {
  /** The page's time: the start the query gave or the latest a step reached, whichever is later. */
  held: number;
  private readonly steps = new Map<number, () => void>();
  private ids = 0;

  constructor(start: number) {
    this.held = Math.max(start, Number(sessionStorage.getItem(HELD_KEY)) || 0);
  }

  /**
   * Moves the time on to `to` and the worker's with it, if there is one: the worker first handles
   * the stream's frames up to the barrier (0: none), then fires its timers due by then, each one's
   * work coming to rest before the next. Resolves when the worker has answered.
   */
  step(worker: Worker | null, to: number, barrier: number): Promise<void> {
    this.held = Math.max(this.held, to);
    sessionStorage.setItem(HELD_KEY, String(this.held));
    if (!worker) return Promise.resolve();
    const id = ++this.ids;
    return new Promise((resolve) => {
      this.steps.set(id, resolve);
      worker.postMessage({ kind: 'harness-step', id, to, barrier });
    });
  }

  /** Settles the step a worker's message answers; false for every other message. */
  answered(data: unknown): boolean {
    const message = data as { kind?: string; id?: number } | null;
    if (message?.kind !== 'harness-stepped' || message.id === undefined) return false;
    this.steps.get(message.id)?.();
    this.steps.delete(message.id);
    return true;
  }

  /** Ends the steps the worker under way had not answered (it went away). */
  dropSteps(): void {
    for (const resolve of this.steps.values()) resolve();
    this.steps.clear();
  }
}
