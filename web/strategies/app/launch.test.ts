import { describe, expect, it } from 'vitest';
import { TxError } from '../../core/errors/errors';
import { launchStrategy } from './strategy_forms';
import { StrategyLimitError, TEXTS } from '../manager';
import type { StrategyConfig } from '../records';
import { strategyLaunchGate, type LaunchGateInputs } from './launch';
import { launchDeps } from './launch_deps';

const config: StrategyConfig = { accountIndex: 7, marketId: 0, isAsk: 0, totalSize: 1, reduceOnly: false, repriceIntervalMs: 5_000 };

function services(start: (kind: string, config: StrategyConfig, id: string) => Promise<void>) {
  const log: string[] = [];
  const tracked: [string, Record<string, unknown>][] = [];
  const deps = launchDeps({
    manager: { start },
    toasts: {
      strategy: (record, state, { duration }) => log.push(`toast:${record.kind}:${state}:${duration}:${record.config.totalSize}`),
      dismiss: () => log.push('dismiss'),
    },
    errorToast: (text) => log.push(`error:${text}`),
    exchangeErrorToast: (error) => log.push(`exchange:${(error as TxError).code}`),
    t: (key, values) => `${key}${values ? JSON.stringify(values) : ''}`,
    track: (event, data) => tracked.push([event, data]),
    now: () => 1_000,
  });
  return { deps, log, tracked };
}

describe('launching a strategy', () => {
  it('shows the pending toast before start, then replaces it with the running one under the same id', async () => {
    const ids: string[] = [];
    const { deps, log, tracked } = services(async (kind, c, id) => {
      ids.push(id);
      expect(log).toEqual(['toast:iceberg:pending:6000:1']);
    });
    const launched = await launchStrategy('iceberg', config, deps);
    expect(launched).toEqual({ id: ids[0], config });
    expect(log).toEqual(['toast:iceberg:pending:6000:1', 'toast:iceberg:running:6000:1']);
    expect(tracked).toEqual([]);
  });

  it.each([
    ['the standard running limit', new StrategyLimitError(3), 'error:strategy_max_running_free_tier{"maxNumStrategies":3}', 'strategy_plus_tier_required'],
    ['an exchange error', new TxError('too many orders', 21717), 'exchange:21717', 'too many orders'],
    ['another tab leads', new Error(TEXTS.otherTab), `error:${TEXTS.otherTab}`, TEXTS.otherTab],
    ['a thrown text', 'worker gone', 'error:worker gone', 'worker gone'],
  ])('%s: its toast, no running toast, one STRATEGY_LAUNCH_FAILED', async (_name, thrown, toast, error) => {
    const { deps, log, tracked } = services(async () => {
      throw thrown;
    });
    expect(await launchStrategy('chase-limit', config, deps)).toBeNull();
    expect(log).toEqual(['toast:chase-limit:pending:6000:1', 'dismiss', toast]);
    expect(tracked).toEqual([['Strategy Launch Failed', { kind: 'chase-limit', error }]]);
  });
});

describe('launch gate', () => {
  const base: LaunchGateInputs = { resumeStatus: 'done', shouldRememberMe: true, userTier: 'standard', runningCount: 0 };
  it.each<[string, Partial<LaunchGateInputs>, unknown]>([
    ['before the resume', { resumeStatus: 'none' }, { kind: 'loading' }],
    ['while resuming', { resumeStatus: 'loading' }, { kind: 'loading' }],
    ['resumed', {}, { kind: 'ready' }],
    ['without Remember Me', { shouldRememberMe: false }, { kind: 'blocked', textKey: 'strategies_require_remember_me' }],
    ['standard with 2 running', { runningCount: 2 }, { kind: 'ready' }],
    ['standard with 3 running', { runningCount: 3 }, { kind: 'blocked', textKey: 'strategy_max_running_free_tier', values: { maxNumStrategies: 3 }, tierSwitch: true }],
    ['unknown tier with 3 running', { userTier: null, runningCount: 3 }, { kind: 'blocked', textKey: 'strategy_max_running_free_tier', values: { maxNumStrategies: 3 }, tierSwitch: true }],
    ['premium with 9 running', { userTier: 'premium_2', runningCount: 9 }, { kind: 'ready' }],
    ['plus with 10 running', { userTier: 'plus', runningCount: 10 }, { kind: 'blocked', textKey: 'strategy_max_running_paid_tier', values: { maxNumStrategies: 10 }, tierSwitch: false }],
  ])('%s', (_name, patch, expected) => expect(strategyLaunchGate({ ...base, ...patch })).toEqual(expected));
});
