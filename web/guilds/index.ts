// What the other folders use of this feature: they import it from here, never from a path inside.
export { useLadderTop } from './hooks/guild_queries';
export { GuildDuelNotice } from './pages/DuelNotice';
export { LadderTable } from './pages/GuildsPage';
