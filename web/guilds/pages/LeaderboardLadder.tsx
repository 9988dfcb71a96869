// The guild ladder the PnL leaderboard shows in its guilds view (drawn there through the page's
// parts): the top of the ladder over the leaderboard's period, which has no 24-hour window here.
import type { GuildWindow } from '../model/guild_rules';
import { useLadderTop } from '../hooks/guild_queries';
import { LadderTable } from './GuildsPage';

export function LeaderboardLadder({ window }: { window: GuildWindow }) {
  const shown = window === '24h' ? '7d' : window;
  const top = useLadderTop(shown);
  return <LadderTable entries={top.data?.entries ?? []} loading={top.isLoading} directory={top.data?.directory ?? false} testId="leaderboard-guilds-table" ownGuildId={null} window={shown} />;
}
LeaderboardLadder.displayName = 'LeaderboardLadder';
