// The one registry of the page's parts that a feature draws or calls without importing their owner:
// app's own (the frame) and another feature's where that feature sits above the caller (a feature
// never imports one that imports it). app provides them all at start, before anything is drawn; a
// feature reaches a part only through this registry, never through app or the owning feature.
import type { ComponentType } from 'react';
import type { HandOffReceiver } from './desktop/hand_off';
import type { OpenExternal } from './desktop/trade_link_opener';
import type { ApplyGuard } from './desktop/update_guard';
import type { PageContainerProps } from './frame/PageContainer';

/** What the team-access badge asks the support chat about. */
export type SupportTopic = 'whale' | 'vip';

/** The PnL leaderboard's period; the guild ladder shows 7d for 24h. */
export type LadderWindow = '24h' | '7d' | '30d' | 'all';

/** Runs an action once the running strategies have stopped; a stop that fails keeps it from running. */
export type StrategyGuard = <T>(action: () => Promise<T>) => Promise<T>;

export interface AppParts {
  /** app: the page's frame (navigation bar, banner, footer and scroll region around a page) */
  PageContainer: ComponentType<PageContainerProps>;
  /** binary-options: the Up or Down footer under the trade page's chart */
  TradeChartFooter: ComponentType;
  /** social: the portfolio title's link to the account's public profile */
  ProfileLink: ComponentType;
  /** guilds: the guild ladder of the PnL leaderboard's guilds view */
  GuildLadder: ComponentType<{ window: LadderWindow }>;
  /** wallet: opens the support chat (through a read-only token) on a topic, for the portfolio */
  openSupportChat: (topic: SupportTopic) => void;
  /** app, inside the desktop shell: opens a recent trade's explorer page (a new window without it) */
  openTradeLink: OpenExternal;
  /** wallet: redeems a sign-in hand-off's token (refused as invalid or expired without it) */
  receiveHandOff: HandOffReceiver;
  /** strategies: stops every running strategy (before an account switch, or with another reason) */
  stopAllStrategies: (reason: string) => Promise<void>;
  /** strategies: runs a key change once the running strategies have stopped */
  guardStrategies: StrategyGuard;
  /** strategies: the desktop updater's question before it applies an update, or null when none is asked */
  updateApplyGuard: () => ApplyGuard | null;
  /** markets: opens the calculator (the tools menu's link) */
  openCalculator: () => void;
  /** social: opens the support dialog, or team access for an eligible account (the more menu's link) */
  openSupport: () => void;
}

const provided: Partial<AppParts> = {};

/** Called by app at start, before anything is drawn. */
export function provideAppParts(parts: Partial<AppParts>): void {
  Object.assign(provided, parts);
}

/** The part app provided, or undefined before it did (a view drawn on its own, as in a test). */
export function appPart<K extends keyof AppParts>(name: K): AppParts[K] | undefined {
  return provided[name];
}
