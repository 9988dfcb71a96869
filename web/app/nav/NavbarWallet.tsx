// The wallet's place in the bar: the wallet panel of the wallet package (its menu, address menu,
// connect button and the authentication dialog live there). It stays mounted whatever the health
// of the exchange, so that a sign-in in progress keeps its dialog.
import { WalletPanel } from '../../wallet';

export function NavbarWallet() {
  return (
    // below the tablet width the wallet's buttons may take a fifth of the screen, their labels cut
    // short, so the bar stays within a phone's width
    <div
      data-testid="navbar-wallet"
      className="flex items-center [&>section]:flex-row [&>section]:items-center [&>section]:py-0 max-md:max-w-[22vw] max-md:overflow-hidden max-md:[&_:is(section,div,button,span)]:min-w-0 max-md:[&_:is(section,div,button,span)]:max-w-full max-md:[&_svg]:shrink-0"
    >
      <WalletPanel />
    </div>
  );
}
NavbarWallet.displayName = 'NavbarWallet';
