import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './index.css';
import { App } from './App';
import { wirePageErrorServices } from './errors/page_error_services';
import { buildSettings } from './build_settings';
import { setSelectorDiagnostics } from '../core/state/selectors';
import { startAnalytics, startTranslations } from './content/page_content';

wirePageErrorServices();
startAnalytics();
void startTranslations();
setSelectorDiagnostics(buildSettings.selectorDiagnostics);

const root = document.getElementById('root');
if (!root) throw new Error('missing #root element');
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
