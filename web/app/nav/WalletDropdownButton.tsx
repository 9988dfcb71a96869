// The wallet's place in the bar. Nothing while the exchange is down; otherwise the wallet panel of
// the wallet package (its menu, address menu and connect button live there).
import { WalletPanel } from '../../wallet/WalletSession';
import { useHealth } from './nav_context';

export function WalletDropdownButton() {
  const health = useHealth();
  if (!health.serverOk) return null;
  return (
    <div data-testid="navbar-wallet" className="flex items-center [&>section]:flex-row [&>section]:items-center [&>section]:py-0">
      <WalletPanel />
    </div>
  );
}
WalletDropdownButton.displayName = 'WalletDropdownButton';
