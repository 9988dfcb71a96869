import { describe, expect, it } from 'vitest';
import * as accountSelectors from './account_selectors';
import * as marketSelectors from './market_selectors';
import { DEEP_EQUAL_SELECTOR_NAMES } from './selectors';

describe('deep-equality selector names', () => {
  it('each names a selector that exists, so none is listed for nothing', () => {
    const defined = new Set<string>();
    for (const value of [...Object.values(accountSelectors), ...Object.values(marketSelectors)]) {
      const name = (value as { selectorName?: unknown } | null)?.selectorName;
      if (typeof value === 'function' && typeof name === 'string') defined.add(name);
    }
    expect([...DEEP_EQUAL_SELECTOR_NAMES].filter((n) => !defined.has(n))).toEqual([]);
  });
});
