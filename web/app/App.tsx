import { lazy, Suspense } from 'react';
import { PasskeyPrompt } from '../wallet/passkey_prompt';
import { buildSettings } from './build_settings';
import { pageSigning } from './signing/page_signing';

const passkeysAvailable = () => pageSigning.passkeys.available();

// The style guide is reached by its path until the router takes over the page's paths.
const DesignSystemPage = lazy(() => import('../ui/design_system/DesignSystemPage'));

export function App() {
  if (window.location.pathname.replace(/\/+$/, '') === '/design-system') {
    return (
      <Suspense fallback={null}>
        <DesignSystemPage />
      </Suspense>
    );
  }
  return (
    <main data-testid="app-root" className="min-h-screen bg-neutral-950 text-neutral-100 font-sans p-8">
      <h1 className="text-2xl font-display">Quarvel</h1>
      <p data-testid="exchange-address" className="text-sm text-neutral-400">{buildSettings.restBaseUrl}</p>
      <PasskeyPrompt channel={pageSigning.prompts} available={passkeysAvailable} />
    </main>
  );
}
App.displayName = 'App';
