// The terms dialog on its own, for a build that links a terms page (the default build links none).
import { createRoot } from 'react-dom/client';
import '../../app/index.css';
import { TermsDialog } from '../../app/frame/TermsDialog';

const theme = new URLSearchParams(location.search).get('theme') === 'light' ? 'light' : 'dark';
document.documentElement.setAttribute('data-theme', theme);
createRoot(document.getElementById('root')!).render(
  <div className="min-h-screen bg-bg p-6 text-ink" data-testid="harness-page">
    <TermsDialog termsUrl="https://terms.example/" />
  </div>,
);
