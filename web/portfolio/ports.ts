// What the portfolio hands to features that other parts of the page own: the support chat (its
// opener is whatever the page sets) and the share cards.
export { setSharableCard, setSavedFeesCard, useShareCardStore } from './share/stores';
export type { SharableCard } from './share/cards';

export type SupportTopic = 'whale' | 'vip';

let supportChat: (topic: SupportTopic) => void = () => {};

/** Opens the support chat on a topic. */
export function openSupportChat(topic: SupportTopic): void {
  supportChat(topic);
}
export function setSupportChatOpener(open: (topic: SupportTopic) => void): void {
  supportChat = open;
}

