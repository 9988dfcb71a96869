// The visitor's country as the exchange sees it ("/location" under the REST base), for the pages
// that are closed in some countries.
import { useQuery } from '@tanstack/react-query';
import { buildSettings } from '../../services/build_settings';

export const USER_COUNTRY_STALE_MS = 300_000;
export const BINARY_OPTIONS_BLOCKED_COUNTRIES: readonly string[] = ['KR'];

/** The upper-cased country, or null on any failure, a non-OK status or an empty value. */
export async function fetchUserCountry(restApiBase: string, fetcher: typeof fetch = (i, init) => globalThis.fetch(i, init)): Promise<string | null> {
  try {
    const response = await fetcher(`${restApiBase.replace(/\/+$/, '')}/location`);
    if (!response.ok) return null;
    const body = (await response.json()) as { country?: unknown } | null;
    const country = body && typeof body.country === 'string' ? body.country.trim().toUpperCase() : '';
    return country === '' ? null : country;
  } catch {
    return null;
  }
}

export const userCountryQuery = {
  queryKey: ['userCountry'] as const,
  queryFn: () => fetchUserCountry(buildSettings.restBaseUrl),
  staleTime: USER_COUNTRY_STALE_MS,
  gcTime: USER_COUNTRY_STALE_MS,
  retry: false,
};

/** The country, or undefined while it is not known. */
export function useUserCountry(): string | null | undefined {
  return useQuery(userCountryQuery).data;
}
