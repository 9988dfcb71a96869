import { cleanup } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { toasterProps, probeNetwork } from './notices';

afterEach(() => cleanup());

describe('toast host', () => {
  it.each([
    ['bottom-right', false, 'bottom-right', { bottom: 'calc(env(safe-area-inset-bottom, 0px) + 30px)' }],
    ['bottom-left', false, 'bottom-left', { bottom: 'calc(env(safe-area-inset-bottom, 0px) + 30px)' }],
    ['bottom-left', true, 'top-right', { top: 'calc(env(safe-area-inset-top, 0px) + 16px)' }],
  ] as const)('%s on a narrow screen %s -> %s', (placement, narrow, position, offset) => {
    const p = toasterProps(placement, narrow);
    expect([p.position, p.offset, p.visibleToasts, p.expand, p.icons.error]).toEqual([position, offset, 3, false, null]);
  });
});

describe('network test', () => {
  it('online when any probe answers; HEAD, no CORS, no cache', async () => {
    const calls: Array<[string, RequestInit | undefined]> = [];
    const fetchFn = vi.fn(async (u: string | URL | Request, init?: RequestInit) => {
      calls.push([String(u), init]);
      if (String(u).endsWith('/a')) throw new TypeError('Failed to fetch');
      return new Response(null);
    }) as unknown as typeof fetch;
    expect(await probeNetwork(['http://127.0.0.1:1/a', 'http://127.0.0.1:1/b'], fetchFn)).toBe(true);
    expect(calls.map(([u, i]) => [u, i?.method, i?.mode, i?.cache])).toEqual([
      ['http://127.0.0.1:1/a', 'HEAD', 'no-cors', 'no-store'],
      ['http://127.0.0.1:1/b', 'HEAD', 'no-cors', 'no-store'],
    ]);
    const down = vi.fn(async () => {
      throw new TypeError('Failed to fetch');
    }) as unknown as typeof fetch;
    expect(await probeNetwork(['http://127.0.0.1:1/a', 'http://127.0.0.1:1/b'], down)).toBe(false);
  });
});

