// What app provides to the page's parts when it draws the page: its own frame, and the parts of
// features that a feature below them draws or calls (the trade-link opener and the hand-off's
// receiver are provided by their own start steps). A feature's view loads with a chunk of its own on
// first draw, as its place in the importing feature did before (a lazily loaded panel or page).
import { lazy } from 'react';
import type { AppParts } from '../../services/app_parts';
import { openCalculator } from '../../markets';
import { openSupport } from '../../social';
import { guardStrategyAction, stopAllRunningStrategies, updateApplyGuard } from '../../strategies';
import { openPageSupportChat } from '../../wallet';
import { PageContainer } from '../frame/PageContainer';

export function pageParts(): Omit<AppParts, 'openTradeLink' | 'receiveHandOff'> {
  return {
    PageContainer,
    TradeChartFooter: lazy(() => import('../../binary-options/footer/BOTradeFooter').then((m) => ({ default: m.BOTradeFooter }))),
    ProfileLink: lazy(() => import('../../social/profiles/ProfileLink').then((m) => ({ default: m.ProfileLink }))),
    GuildLadder: lazy(() => import('../../guilds/pages/LeaderboardLadder').then((m) => ({ default: m.LeaderboardLadder }))),
    openSupportChat: (topic) => void openPageSupportChat(topic),
    stopAllStrategies: stopAllRunningStrategies,
    guardStrategies: guardStrategyAction,
    updateApplyGuard,
    openCalculator,
    openSupport,
  };
}
