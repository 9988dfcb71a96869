import { test as base, expect } from '@playwright/test';

// Every browser request stays on loopback.
export const test = base.extend({
  context: async ({ context }, use) => {
    await context.route((u) => u.hostname !== '127.0.0.1', (r) => r.abort());
    await context.routeWebSocket((u) => u.hostname !== '127.0.0.1', (ws) => ws.close());
    await use(context);
  },
});
export { expect };
