// Opening the transfer dialogs: the flags live in the page store so that other features (the
// positions table, the wallet menu, the binary-options pages) can open them.
import { useAppState } from '../../core/state/app_state';
import { SpotPerpsRoute } from '../../core/state/slices';

export function closeTransferDialog(): void {
  useAppState.setState({ showTransferModal: false, transferModalToAccountIndex: 0 });
}

/** Opens the spot and perps transfer from a route (0 perps, 1 spot). */
export function openSpotPerpsTransfer(from: number): void {
  useAppState.setState({ showSpotPerpsTransferModal: true, spotPerpsTransferModalFrom: from === 0 ? SpotPerpsRoute.Perps : SpotPerpsRoute.Spot });
}

export function closeSpotPerpsTransfer(): void {
  useAppState.setState({ showSpotPerpsTransferModal: false });
}
