// The entry module: it starts the exchange reads the trade page needs, then loads the page's
// code, so that the answers are on their way while the larger modules are fetched and evaluated.
import './index.css';
import { buildSettings } from '../services/build_settings';
import { earlyReads, START_READ_PATHS } from '../services/start/early_reads';

earlyReads.start(buildSettings.restBaseUrl, START_READ_PATHS);

await import('./page_main');
