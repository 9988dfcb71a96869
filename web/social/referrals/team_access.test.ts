import { describe, expect, it } from 'vitest';
import { channelLinks } from './team_access';

describe('community channel links', () => {
  it('offers only the configured channels; an X handle outside the allowed form gets no link', () => {
    expect(channelLinks({ xHandle: '@quarvel', xProfileUrl: 'https://x.example', discordChannelUrl: 'https://discord.example/q', telegramChannelUrl: '' })).toEqual([
      { id: 'x', label: 'X', href: 'https://x.example/quarvel' },
      { id: 'discord', label: 'Discord', href: 'https://discord.example/q' },
    ]);
    expect(channelLinks({ xHandle: '@bad/../handle', xProfileUrl: 'https://x.example', discordChannelUrl: '', telegramChannelUrl: 'https://t.example/q' }).map((l) => l.id)).toEqual(['telegram']);
    expect(channelLinks({ xHandle: '', xProfileUrl: '', discordChannelUrl: '', telegramChannelUrl: '' })).toEqual([]);
  });
});
