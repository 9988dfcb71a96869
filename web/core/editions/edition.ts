// The build's environment name and every edition and network predicate over it. One code base
// builds three editions (main, wendmark, pexa), each for a main and a test network; every
// edition-dependent branch calls one of these predicates, so an edition changes in one place.
//
// The page knows the name as a build setting and hands it to the core at initialisation, which
// keeps it here (empty until then). Every predicate takes the name explicitly and defaults to it.

export const ENVIRONMENT_NAMES = [
  'mainnet',
  'testnet',
  'staging',
  'local',
  'wendmark-mainnet',
  'wendmark-testnet',
  'pexa-mainnet',
  'pexa-testnet',
] as const;
export type EnvironmentName = (typeof ENVIRONMENT_NAMES)[number];

let currentEnvironment: string | null = null;

/** Set by core initialisation only. */
export function setEnvironmentName(env: string | null): void {
  currentEnvironment = env;
}

/** The environment name the core was initialised with (null before). */
export function environmentName(): string | null {
  return currentEnvironment;
}

export function isEnvironmentName(value: string): value is EnvironmentName {
  return (ENVIRONMENT_NAMES as readonly string[]).includes(value);
}

// ---- base predicates -----------------------------------------------------------------------

export function isWendmarkEdition(env: string | null = currentEnvironment): boolean {
  return env === 'wendmark-mainnet' || env === 'wendmark-testnet';
}

export function isPexaEdition(env: string | null = currentEnvironment): boolean {
  return env === 'pexa-mainnet' || env === 'pexa-testnet';
}

export function isPartnerEdition(env: string | null = currentEnvironment): boolean {
  return isWendmarkEdition(env) || isPexaEdition(env);
}

export function isMainEdition(env: string | null = currentEnvironment): boolean {
  return !isPartnerEdition(env);
}

export function isMainNetwork(env: string | null = currentEnvironment): boolean {
  return env === 'mainnet' || env === 'wendmark-mainnet' || env === 'pexa-mainnet';
}

export function isStaging(env: string | null = currentEnvironment): boolean {
  return env === 'staging';
}

export function isTestNetwork(env: string | null = currentEnvironment): boolean {
  return env === 'testnet';
}

export function isWendmarkTestNetwork(env: string | null = currentEnvironment): boolean {
  return env === 'wendmark-testnet';
}

export function isPexaTestNetwork(env: string | null = currentEnvironment): boolean {
  return env === 'pexa-testnet';
}

/** The mobile-app platform mode exists only on the wendmark test network. */
export function permitsMobileAppMode(env: string | null = currentEnvironment): boolean {
  return isWendmarkTestNetwork(env);
}

/** The exchange's geographic check runs on main networks only, in every edition. */
export function runsGeoCheck(env: string | null = currentEnvironment): boolean {
  return isMainNetwork(env);
}

// ---- host ----------------------------------------------------------------------------------

export type HostEnvironment = 'mainnet' | 'testnet' | 'staging' | 'local';

function currentHostName(): string | null {
  return typeof window === 'undefined' ? null : window.location.hostname;
}

/** The network a host name stands for; without a window (a worker, Node) "local". */
export function hostEnvironment(hostName: string | null = currentHostName()): HostEnvironment {
  if (hostName === null) return 'local';
  if (hostName.includes('mainnet') || hostName.includes('beta')) return 'mainnet';
  if (hostName.includes('testnet')) return 'testnet';
  if (hostName.includes('staging')) return 'staging';
  if (hostName.includes('localhost')) return 'local';
  return 'mainnet';
}

/** Preview deployments and local development. */
export function isPreviewHost(hostName: string | null = currentHostName()): boolean {
  return hostName !== null && (hostName.includes('preview') || hostName.includes('localhost'));
}

// ---- edition-dependent values --------------------------------------------------------------

/** Prefix of the edition's remote-settings and edition-text keys. */
export function settingsKeyPrefix(env: string | null = currentEnvironment): string {
  if (isWendmarkEdition(env)) return 'wd_';
  if (isPexaEdition(env)) return 'pexa_';
  return isStaging(env) ? 'test_' : '';
}

/** Settings key of the maintenance countdown. */
export function maintenanceTimerKey(env: string | null = currentEnvironment): string {
  if (isPartnerEdition(env)) return `${settingsKeyPrefix(env)}maintenance_timer`;
  return isMainNetwork(env) ? 'maintenance_timer' : 'test_maintenance_timer';
}

/** Settings key of the scheduled-maintenance text. */
export function maintenanceScheduledKey(env: string | null = currentEnvironment): string {
  return isMainNetwork(env) ? `${settingsKeyPrefix(env)}maintenance_scheduled_body` : 'test_maintenance';
}

export const PUBLIC_POOL_MAINTENANCE_KEY = 'public_pool_maintenance_body';

/** A maintenance notice is scheduled when the English text of its key is not blank. */
export function isMaintenanceScheduled(englishText: string | null | undefined): boolean {
  return typeof englishText === 'string' && englishText.trim() !== '';
}

/** The built-in markets, assets and tokens describe the main exchange; partner editions drop them. */
export function keepsBuiltInReferenceData(env: string | null = currentEnvironment): boolean {
  return isMainEdition(env);
}

/** Whether built-in tokens missing from the exchange's token list are added to it. */
export function appendsBuiltInTokens(env: string | null = currentEnvironment): boolean {
  return isMainEdition(env);
}

const DEPOSIT_EXCLUDED_BACKEND_SYMBOLS: readonly string[] = Object.freeze(['wdQQQ', 'wdSPY', 'QQQ', 'SPY', 'AZTEC']);

/** Backend symbols left out of the deposit token list. */
export function depositExcludedBackendSymbols(env: string | null = currentEnvironment): readonly string[] {
  return isWendmarkEdition(env) ? [] : DEPOSIT_EXCLUDED_BACKEND_SYMBOLS;
}
