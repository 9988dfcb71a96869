// The wallet's place in the bar: the wallet panel of the wallet package (its menu, address menu,
// connect button and the authentication dialog live there). It stays mounted whatever the health
// of the exchange, so that a sign-in in progress keeps its dialog.
import { WalletPanel } from '../../wallet/WalletSession';

export function NavbarWallet() {
  return (
    <div data-testid="navbar-wallet" className="flex items-center [&>section]:flex-row [&>section]:items-center [&>section]:py-0">
      <WalletPanel />
    </div>
  );
}
NavbarWallet.displayName = 'NavbarWallet';
