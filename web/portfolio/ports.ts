// What the portfolio hands to features that other parts of the page own: the support chat and the
// share cards. Until those are in, the share action only records its card and the chat opener is
// whatever the page sets.
import { create } from 'zustand';

export type SupportTopic = 'whale' | 'vip';

let supportChat: (topic: SupportTopic) => void = () => {};

/** Opens the support chat on a topic. */
export function openSupportChat(topic: SupportTopic): void {
  supportChat(topic);
}
export function setSupportChatOpener(open: (topic: SupportTopic) => void): void {
  supportChat = open;
}

export type SharableCard =
  | { kind: 'performance'; performanceTitle: string; pnl: number; gainLossPercentage: number | null; volume: number | null }
  | { kind: 'statistic'; stats: { id: string; title: string; value: string }[]; statId: string };

/** The card the share dialog shows; null: closed. */
export const useSharableCard = create<{ card: SharableCard | null }>()(() => ({ card: null }));

export function setSharableCard(card: SharableCard | null): void {
  useSharableCard.setState({ card });
}
