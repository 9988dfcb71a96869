// The support chat hand-off on the page: the read-only-token hand-off to the support bot, on a topic
// (pool creation access, the team-access topics).
import { buildSettings } from '../../services/build_settings';
import { showToastFromError } from '../../services/errors/error_toasts';
import { useAppState } from '../../core/state/app_state';
import { createReadOnlyToken, openSupportChat } from './read_only_tokens';

/** Whether this build names a support bot; without one the page offers no support-chat entry. */
export function supportChatOffered(botUrl: string = buildSettings.supportBotUrl): boolean {
  return botUrl !== '';
}

/** Opens the support chat on a topic; true when the chat opened. */
export function openPageSupportChat(topic: Parameters<typeof openSupportChat>[0]): Promise<boolean> {
  return openSupportChat(topic, {
    accountIndex: () => useAppState.getState().accountIndex,
    botUrl: buildSettings.supportBotUrl,
    marker: buildSettings.readOnlyTokenMarker,
    nowSec: () => Date.now() / 1000,
    openTab: () => window.open('', '_blank'),
    create: (input) => createReadOnlyToken(input),
    showError: (e) => void showToastFromError(e, 'something_went_wrong'),
  });
}

export const openPoolSupportChat = (): Promise<boolean> => openPageSupportChat('pool');
