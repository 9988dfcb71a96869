// Addresses of the exchange and of every outside service, fixed at build time from QUARVEL_*
// environment variables. The default build talks only to the local testbed exchange and leaves
// every outside service off, so nothing leaves the machine unless a build is configured for it.

export const TESTBED_DEFAULT_ORIGIN = 'http://127.0.0.1:8790';
/** The testbed exchange's layer-2 chain id. */
export const TESTBED_L2_CHAIN_ID = 304;

export interface BuildSettings {
  /** REST base of the exchange, e.g. "https://host" (paths "/api/v1/..." are appended). */
  restBaseUrl: string;
  /** WebSocket address of the exchange stream (ends with "/stream"). */
  streamUrl: string;
  /** REST base of the explorer service. */
  explorerBaseUrl: string;
  /** REST base of the partner chain (its exchange metrics). */
  partnerRestBaseUrl: string;
  /** Outside services; an empty string means the service is off. */
  translationServiceUrl: string;
  analyticsToken: string;
  errorReportingDsn: string;
  captchaScriptUrl: string;
  marketCapServiceUrl: string;
  marketCapFallbackServiceUrl: string;
  chartingLibraryHost: string;
  /** Layer-2 chain id that signing keys are created for. */
  l2ChainId: number;
  /** Timing of memoised selectors (window.getSelectorStats); only the exact text "true" turns it on. */
  selectorDiagnostics: boolean;
}

type Env = Record<string, string | boolean | undefined>;

function text(env: Env, key: string, fallback: string): string {
  const value = env[key];
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

/** A chain id setting: a decimal 32-bit unsigned integer; anything else is a broken build. */
function chainId(env: Env, key: string, fallback: number): number {
  const raw = text(env, key, '');
  if (raw === '') return fallback;
  if (!/^\d{1,10}$/.test(raw) || Number(raw) > 0xffffffff) throw new Error(`${key} must be a chain id (0 to 4294967295), got "${raw}"`);
  return Number(raw);
}

function streamFromRest(rest: string): string {
  return rest.replace(/^http/, 'ws').replace(/\/+$/, '') + '/stream';
}

export function readBuildSettings(env: Env): BuildSettings {
  const restBaseUrl = text(env, 'QUARVEL_REST_URL', TESTBED_DEFAULT_ORIGIN).replace(/\/+$/, '');
  return {
    restBaseUrl,
    streamUrl: text(env, 'QUARVEL_STREAM_URL', streamFromRest(restBaseUrl)),
    explorerBaseUrl: text(env, 'QUARVEL_EXPLORER_URL', restBaseUrl).replace(/\/+$/, ''),
    partnerRestBaseUrl: text(env, 'QUARVEL_PARTNER_REST_URL', restBaseUrl).replace(/\/+$/, ''),
    translationServiceUrl: text(env, 'QUARVEL_TRANSLATION_URL', ''),
    analyticsToken: text(env, 'QUARVEL_ANALYTICS_TOKEN', ''),
    errorReportingDsn: text(env, 'QUARVEL_ERROR_REPORTING_DSN', ''),
    captchaScriptUrl: text(env, 'QUARVEL_CAPTCHA_URL', ''),
    marketCapServiceUrl: text(env, 'QUARVEL_MARKET_CAP_URL', ''),
    marketCapFallbackServiceUrl: text(env, 'QUARVEL_MARKET_CAP_FALLBACK_URL', ''),
    chartingLibraryHost: text(env, 'QUARVEL_CHARTING_LIBRARY_HOST', ''),
    l2ChainId: chainId(env, 'QUARVEL_L2_CHAIN_ID', TESTBED_L2_CHAIN_ID),
    selectorDiagnostics: text(env, 'QUARVEL_SELECTOR_DIAGNOSTICS', '') === 'true',
  };
}

export const buildSettings: BuildSettings = readBuildSettings(import.meta.env as Env);
