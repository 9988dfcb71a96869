// What the portfolio hands to features that other parts of the page own: the support chat (the
// page's part, which app provides at start) and the share cards.
import { appPart, type SupportTopic } from '../services/app_parts';

export { setSharableCard, setSavedFeesCard, useShareCardStore } from '../services/share/stores';
export type { SharableCard } from '../services/share/cards';

/** Opens the support chat on a topic; nothing before app provided it. */
export function openSupportChat(topic: SupportTopic): void {
  appPart('openSupportChat')?.(topic);
}
