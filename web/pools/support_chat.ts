// The support chat for pool creation access: the read-only-token hand-off to the support bot.
import { buildSettings } from '../app/build_settings';
import { showToastFromError } from '../app/errors/error_toasts';
import { useAppState } from '../core/state/app_state';
import { createReadOnlyToken, openSupportChat } from '../wallet/tokens/read_only_tokens';

export function openPoolSupportChat(): Promise<boolean> {
  return openSupportChat('pool', {
    accountIndex: () => useAppState.getState().accountIndex,
    botUrl: buildSettings.supportBotUrl,
    marker: buildSettings.readOnlyTokenMarker,
    nowSec: () => Date.now() / 1000,
    openTab: () => window.open('', '_blank'),
    create: (input) => createReadOnlyToken(input),
    showError: (e) => void showToastFromError(e, 'something_went_wrong'),
  });
}
