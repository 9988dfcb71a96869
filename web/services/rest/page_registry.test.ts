import { describe, expect, it, vi } from 'vitest';
import { setupJournalServer } from '../../core/rest/testing/journalServer';

const server = setupJournalServer();

describe('page registry', () => {
  it('builds every group once on the build address and reads links at request time', async () => {
    const { pageApiClients, linkPageApi, pageApi } = await import('./page_registry');
    expect(Object.keys(pageApiClients)).toHaveLength(24);
    expect(pageApi.configuration.basePath).toMatch(/^https?:\/\//);
    const toasts: string[] = [];
    linkPageApi({ showErrorToast: (_key, { id }) => void toasts.push(id) });
    await pageApi.responseHook.post!({
      fetch: async () => new Response(),
      url: 'http://x/api/v1/trades',
      init: { method: 'GET' },
      response: new Response('{}', { status: 429 }),
    });
    expect(toasts).toEqual(['server-error-429']);
  });

  it('sends the partner chain order group to the partner address of the build', async () => {
    vi.stubEnv('QUARVEL_PARTNER_REST_URL', server.origin + '/');
    vi.resetModules();
    try {
      const { partnerOrderApi } = await import('./page_registry');
      await partnerOrderApi?.exchangeMetricsRaw({ period: 'd', kind: 'volume' });
    } finally {
      vi.unstubAllEnvs();
      vi.resetModules();
    }
    expect(server.journal.map((entry) => entry.url)).toEqual(['/api/v1/exchangeMetrics?period=d&kind=volume']);
  });
});
