// Edition predicates over the build's environment name, as far as the core needs them.

export function isWendmarkEdition(env: string | null): boolean {
  return env === 'wendmark-mainnet' || env === 'wendmark-testnet';
}

export function isPexaEdition(env: string | null): boolean {
  return env === 'pexa-mainnet' || env === 'pexa-testnet';
}

export function isMainEdition(env: string | null): boolean {
  return !isWendmarkEdition(env) && !isPexaEdition(env);
}

/** The mobile-app platform mode exists only on the wendmark test network. */
export function permitsMobileAppMode(env: string | null): boolean {
  return env === 'wendmark-testnet';
}
