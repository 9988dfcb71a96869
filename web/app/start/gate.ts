// What the start gate shows: the maintenance page, the loader or the pages.
import { hostEnvironment, isPartnerEdition, isPexaEdition, isWendmarkEdition, type HostEnvironment } from '../../core/editions/edition';

/**
 * The network the page's host stands for. Inside the desktop shell (its bridge present) the page
 * is the product, so its host counts as mainnet although it is served from "localhost".
 */
export function pageHostEnvironment(hostName: string, insideShell: boolean): HostEnvironment {
  return insideShell ? 'mainnet' : hostEnvironment(hostName);
}

/** The settings key of the maintenance text read by the gate. */
export function gateMaintenanceKey(env: string | null, host: HostEnvironment): string {
  if (host !== 'mainnet') return 'test_maintenance';
  const prefix = isWendmarkEdition(env) ? 'wd_' : isPexaEdition(env) ? 'pexa_' : '';
  return `${prefix}maintenance_scheduled_body`;
}

export const MAINTENANCE_EXEMPT_PATH = '/ethereum-gateway';

export interface GateInput {
  /** The translations' first load has finished (later reloads do not count). */
  translationsLoaded: boolean;
  /** The English maintenance text (untrimmed). */
  maintenanceText: string;
  /** localStorage `ignore_scheduled_maintenance` is "true". */
  ignoreMaintenance: boolean;
  path: string;
  /** The build's environment name. */
  env: string | null;
  orderBookMetasLoaded: boolean;
  assetMetasLoaded: boolean;
}

export type GateView = 'maintenance' | 'loading' | 'pages';

export function gateView(input: GateInput): GateView {
  if (input.translationsLoaded && input.maintenanceText.trim() !== '' && !input.ignoreMaintenance && !input.path.includes(MAINTENANCE_EXEMPT_PATH)) {
    return 'maintenance';
  }
  if (!input.translationsLoaded) return 'loading';
  const needsMetadata = isPartnerEdition(input.env) || input.env !== 'mainnet';
  if (needsMetadata && (!input.orderBookMetasLoaded || !input.assetMetasLoaded)) return 'loading';
  return 'pages';
}
