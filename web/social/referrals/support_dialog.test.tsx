// @vitest-environment happy-dom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { SupportDialogBody, channelLinks } from './team_access';

afterEach(cleanup);

describe('the support dialog', () => {
  it.each([
    ['no channel configured', { xHandle: '', xProfileUrl: '', discordChannelUrl: '', telegramChannelUrl: '' }, []],
    ['Discord only', { xHandle: '', xProfileUrl: '', discordChannelUrl: 'https://discord.example/q', telegramChannelUrl: '' }, ['discord']],
    ['X and Telegram', { xHandle: '@quarvel', xProfileUrl: 'https://x.example', discordChannelUrl: '', telegramChannelUrl: 'https://t.example/q' }, ['x', 'telegram']],
  ])('%s: names only channels that exist, else says how to reach support', (_, settings, ids) => {
    render(<SupportDialogBody links={channelLinks(settings)} />);
    const shown = screen.queryAllByTestId(/^channel-link-/).map((a) => a.getAttribute('data-testid')!.replace('channel-link-', ''));
    expect(shown).toEqual(ids);
    const noChannel = screen.queryByTestId('support-no-channel');
    if (ids.length === 0) {
      expect(noChannel?.textContent).toMatch(/no support channel.*version and code shown at the bottom of the page/);
      expect(screen.queryByText(/our channels/)).toBeNull();
    } else {
      expect(noChannel).toBeNull();
      expect(screen.getByText('Ask the community and the team on our channels.')).toBeTruthy();
    }
  });
});
