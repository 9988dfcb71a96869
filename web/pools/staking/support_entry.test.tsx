// @vitest-environment happy-dom
// The latency reward's "Contact support" opens the support bot; a build without a bot address (the
// default) must not show a button that does nothing.
import { cleanup, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import Decimal from 'decimal.js';
import { afterEach, describe, expect, it } from 'vitest';
import { buildSettings } from '../../services/build_settings';
import { RewardCards } from './LeaseViews';
import type { StakingView } from './staking_view';

const initialBot = buildSettings.supportBotUrl;
afterEach(() => {
  cleanup();
  buildSettings.supportBotUrl = initialBot;
});

// 500,000 staked QRV qualify for the latency reward on their own
const view = { stakedQrv: new Decimal(500_000), effectiveQrv: 500_000, isMain: true, exists: true } as unknown as StakingView;

describe('latency reward support entry', () => {
  it.each([
    ['https://t.me/quarvel_support_bot', true],
    ['', false],
  ])('bot address %j: button shown %s', (bot, shown) => {
    buildSettings.supportBotUrl = bot;
    render(
      <QueryClientProvider client={new QueryClient()}>
        <RewardCards view={view} />
      </QueryClientProvider>,
    );
    expect(screen.getByTestId('reward-card-latency').querySelector('[data-eligible="true"]')).not.toBeNull();
    expect(screen.queryByTestId('reward-latency-support') !== null).toBe(shown);
    expect(screen.queryByTestId('reward-card-latency-state') !== null).toBe(!shown);
    expect(screen.queryByTestId('reward-latency-requirement')).toBeNull();
  });
});
