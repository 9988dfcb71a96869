// @vitest-environment happy-dom
// Edition and network predicates over the environment name, host names and the edition's keys.
import { afterEach, describe, expect, it } from 'vitest';
import {
  ENVIRONMENT_NAMES,
  appendsBuiltInTokens,
  depositExcludedBackendSymbols,
  environmentName,
  hostEnvironment,
  isMainEdition,
  isMainNetwork,
  isMaintenanceScheduled,
  isPexaEdition,
  isPexaTestNetwork,
  isPreviewHost,
  isStaging,
  isTestNetwork,
  isWendmarkEdition,
  isWendmarkTestNetwork,
  maintenanceScheduledKey,
  maintenanceTimerKey,
  runsGeoCheck,
  settingsKeyPrefix,
} from './edition';
import { resetCommonPackageForTests } from '../init/init_common_package';
import { initCoreForTest } from '../state/testing/core_services';

afterEach(resetCommonPackageForTests);

describe('base predicates', () => {
  // wendmark, pexa, main edition, main network, staging, test network, wendmark test, pexa test
  const table: Record<string, boolean[]> = {
    mainnet: [false, false, true, true, false, false, false, false],
    testnet: [false, false, true, false, false, true, false, false],
    staging: [false, false, true, false, true, false, false, false],
    local: [false, false, true, false, false, false, false, false],
    'wendmark-mainnet': [true, false, false, true, false, false, false, false],
    'wendmark-testnet': [true, false, false, false, false, false, true, false],
    'pexa-mainnet': [false, true, false, true, false, false, false, false],
    'pexa-testnet': [false, true, false, false, false, false, false, true],
  };
  it.each(ENVIRONMENT_NAMES.map((env) => [env, table[env]] as const))('%s', (env, expected) => {
    const predicates = [isWendmarkEdition, isPexaEdition, isMainEdition, isMainNetwork, isStaging, isTestNetwork, isWendmarkTestNetwork, isPexaTestNetwork];
    expect(predicates.map((p) => p(env))).toEqual(expected);
    expect(runsGeoCheck(env)).toBe(expected[3]);
  });

  it('read the name the core was initialised with', () => {
    expect(environmentName()).toBeNull();
    initCoreForTest({ env: 'pexa-testnet' });
    expect([environmentName(), isPexaEdition(), isMainEdition(), settingsKeyPrefix()]).toEqual(['pexa-testnet', true, false, 'pexa_']);
    resetCommonPackageForTests();
    expect(environmentName()).toBeNull();
  });
});

describe('edition keys', () => {
  it.each([
    ['mainnet', '', 'maintenance_timer', 'maintenance_scheduled_body'],
    ['testnet', '', 'test_maintenance_timer', 'test_maintenance'],
    ['staging', 'test_', 'test_maintenance_timer', 'test_maintenance'],
    ['local', '', 'test_maintenance_timer', 'test_maintenance'],
    ['wendmark-mainnet', 'wd_', 'wd_maintenance_timer', 'wd_maintenance_scheduled_body'],
    ['wendmark-testnet', 'wd_', 'wd_maintenance_timer', 'test_maintenance'],
    ['pexa-mainnet', 'pexa_', 'pexa_maintenance_timer', 'pexa_maintenance_scheduled_body'],
    ['pexa-testnet', 'pexa_', 'pexa_maintenance_timer', 'test_maintenance'],
  ])('%s: prefix %j, timer %j, scheduled text %j', (env, prefix, timer, scheduled) => {
    expect([settingsKeyPrefix(env), maintenanceTimerKey(env), maintenanceScheduledKey(env)]).toEqual([prefix, timer, scheduled]);
  });

  it('append built-in tokens and exclude deposit tokens by edition', () => {
    expect(['mainnet', 'wendmark-mainnet', 'pexa-mainnet'].map((env) => appendsBuiltInTokens(env))).toEqual([true, false, false]);
    expect(depositExcludedBackendSymbols('mainnet')).toEqual(['wdQQQ', 'wdSPY', 'QQQ', 'SPY', 'AZTEC']);
    expect(depositExcludedBackendSymbols('pexa-testnet')).toEqual(depositExcludedBackendSymbols('mainnet'));
    expect(depositExcludedBackendSymbols('wendmark-testnet')).toEqual([]);
  });

  it.each([
    ['Back on Monday', true],
    ['  ', false],
    ['', false],
    [null, false],
  ])('a maintenance text %j is scheduled: %s', (text, scheduled) => {
    expect(isMaintenanceScheduled(text)).toBe(scheduled);
  });
});

describe('host environment', () => {
  it.each([
    ['app.mainnet.example', 'mainnet', false],
    ['beta.example', 'mainnet', false],
    ['testnet.staging.example', 'testnet', false],
    ['staging.example', 'staging', false],
    ['localhost', 'local', true],
    ['preview-42.example', 'mainnet', true],
    ['exchange.example', 'mainnet', false],
  ])('%s is %s (preview: %s)', (host, env, preview) => {
    expect(hostEnvironment(host)).toBe(env);
    expect(isPreviewHost(host)).toBe(preview);
  });

  it('is local without a window', () => {
    expect(hostEnvironment(null)).toBe('local');
    expect(isPreviewHost(null)).toBe(false);
  });

  it('reads the page\'s host by default', () => {
    expect(hostEnvironment()).toBe(hostEnvironment(window.location.hostname));
  });
});
