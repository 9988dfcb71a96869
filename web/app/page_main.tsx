// The page's start, loaded by the entry module. The modules it imports are evaluated first (the
// layout preferences load themselves); then the start steps run in their order, the first ones
// while this module is evaluated.
import { wirePageErrorServices } from '../services/errors/page_error_services';
import { buildSettings } from '../services/build_settings';
import { setSelectorDiagnostics } from '../core/state/selectors';
import { runStartSequence } from './start/start_sequence';
import { pageStartSteps } from './start/page_start';

wirePageErrorServices();
setSelectorDiagnostics(buildSettings.selectorDiagnostics);

await runStartSequence(pageStartSteps());
