import { describe, expect, it } from 'vitest';
import { gateMaintenanceKey, gateView, pageHostEnvironment, type GateInput } from './gate';

describe('host classes', () => {
  const cases: [string, boolean, string][] = [
    ['app.beta.example.com', false, 'mainnet'],
    ['mainnet.example.com', false, 'mainnet'],
    ['testnet-staging.example.com', false, 'testnet'],
    ['staging.example.com', false, 'staging'],
    ['localhost', false, 'local'],
    ['app.example.com', false, 'mainnet'],
    ['localhost', true, 'mainnet'],
  ];
  it.each(cases)('%s (inside the shell: %s) is %s', (host, shell, expected) => {
    expect(pageHostEnvironment(host, shell)).toBe(expected);
  });

  it('chooses the maintenance key by host class and edition', () => {
    expect(gateMaintenanceKey('mainnet', 'mainnet')).toBe('maintenance_scheduled_body');
    expect(gateMaintenanceKey('wendmark-mainnet', 'mainnet')).toBe('wd_maintenance_scheduled_body');
    expect(gateMaintenanceKey('pexa-testnet', 'mainnet')).toBe('pexa_maintenance_scheduled_body');
    expect(gateMaintenanceKey('staging', 'mainnet')).toBe('maintenance_scheduled_body');
    expect(gateMaintenanceKey('mainnet', 'local')).toBe('test_maintenance');
    expect(gateMaintenanceKey('mainnet', 'testnet')).toBe('test_maintenance');
  });
});

describe('gate decisions', () => {
  const base: GateInput = {
    translationsLoaded: true,
    maintenanceText: ' ',
    ignoreMaintenance: false,
    path: '/trade/ETH',
    env: 'mainnet',
    orderBookMetasLoaded: false,
    assetMetasLoaded: false,
  };
  const cases: [string, Partial<GateInput>, string][] = [
    ['translations loaded, switch off (a blank)', {}, 'pages'],
    ['translations still loading', { translationsLoaded: false }, 'loading'],
    ['maintenance text', { maintenanceText: '  Back at 12:00 ' }, 'maintenance'],
    ['maintenance text before the translations loaded', { maintenanceText: 'x', translationsLoaded: false }, 'loading'],
    ['maintenance ignored on this device', { maintenanceText: 'x', ignoreMaintenance: true }, 'pages'],
    ['maintenance on the gateway path', { maintenanceText: 'x', path: '/ethereum-gateway/withdraw' }, 'pages'],
    ['partner edition without market metadata', { env: 'wendmark-mainnet', assetMetasLoaded: true }, 'loading'],
    ['partner edition without asset metadata', { env: 'pexa-mainnet', orderBookMetasLoaded: true }, 'loading'],
    ['partner edition with metadata', { env: 'pexa-mainnet', orderBookMetasLoaded: true, assetMetasLoaded: true }, 'pages'],
    ['testnet build without metadata', { env: 'testnet' }, 'loading'],
    ['testnet build with metadata', { env: 'testnet', orderBookMetasLoaded: true, assetMetasLoaded: true }, 'pages'],
  ];
  it.each(cases)('%s', (_name, over, expected) => {
    expect(gateView({ ...base, ...over })).toBe(expected);
  });
});
