// One exclusive lock manager shared by several simulated tabs of one process (tests only).
import type { LockManagerLike } from '../tabs';

interface Waiter {
  owner: string;
  run: () => void;
}

export class FakeLockManager {
  private readonly held = new Map<string, string>();
  private readonly queues = new Map<string, Waiter[]>();

  /** The manager as one tab sees it. */
  forTab(owner: string): LockManagerLike {
    return {
      request: (name: string, a: unknown, b?: unknown) => {
        const options = (typeof a === 'function' ? {} : a) as { ifAvailable?: boolean };
        const callback = (typeof a === 'function' ? a : b) as (lock: unknown) => unknown;
        return this.request(owner, name, options, callback);
      },
    } as LockManagerLike;
  }

  holder(name: string): string | undefined {
    return this.held.get(name);
  }

  query(): { held: { name: string; clientId: string }[]; pending: { name: string; clientId: string }[] } {
    return {
      held: [...this.held].map(([name, clientId]) => ({ name, clientId })),
      pending: [...this.queues].flatMap(([name, q]) => q.map((w) => ({ name, clientId: w.owner }))),
    };
  }

  private request(owner: string, name: string, options: { ifAvailable?: boolean }, callback: (lock: unknown) => unknown): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const grant = () => {
        this.held.set(name, owner);
        Promise.resolve()
          .then(() => callback({ name, mode: 'exclusive' }))
          .then(resolve, reject)
          .finally(() => {
            this.held.delete(name);
            const next = this.queues.get(name)?.shift();
            if (next) next.run();
          });
      };
      if (!this.held.has(name)) {
        grant();
        return;
      }
      if (options.ifAvailable) {
        Promise.resolve()
          .then(() => callback(null))
          .then(resolve, reject);
        return;
      }
      const queue = this.queues.get(name) ?? [];
      queue.push({ owner, run: grant });
      this.queues.set(name, queue);
    });
  }
}
