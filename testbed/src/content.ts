// Stand-ins for the page's outside content services: a translation host serving resources that
// tests set through the control API, and a collector that accepts (and journals) analytics posts.
import type { ParsedRequest } from './http.ts';

const SEGMENT = /^[A-Za-z0-9._-]{1,100}$/;

/** Translation resources by project, version, language and namespace. */
export class TranslationResources {
  private resources = new Map<string, Record<string, unknown>>();

  private static key(project: string, version: string, lng: string, ns: string): string {
    return [project, version, lng, ns].join('/');
  }

  /** Every segment must be a plain name: no path separators or dot segments. */
  static validSegment(value: string): boolean {
    return SEGMENT.test(value) && value !== '.' && value !== '..';
  }

  set(project: string, version: string, lng: string, ns: string, resource: Record<string, unknown>): void {
    this.resources.set(TranslationResources.key(project, version, lng, ns), resource);
  }

  get(project: string, version: string, lng: string, ns: string): Record<string, unknown> | undefined {
    return this.resources.get(TranslationResources.key(project, version, lng, ns));
  }

  clear(): void {
    this.resources.clear();
  }

  get size(): number {
    return this.resources.size;
  }
}

/** The visitor's country as the exchange's GET /location reports it; null answers 404. */
export class VisitorLocation {
  country: string | null = null;
}

export const LOCATION_PATH = '/location';

export const TRANSLATIONS_PREFIX = '/__translations/';
export const COLLECT_PREFIX = '/__collect/';

/** The answer of a content route, or undefined when the path is not one. */
export function handleContent(req: ParsedRequest, translations: TranslationResources, location?: VisitorLocation): { status: number; body: unknown } | undefined {
  if (req.path === LOCATION_PATH && req.method === 'GET' && location) {
    return location.country === null ? { status: 404, body: { code: 29404, message: 'location unknown' } } : { status: 200, body: { country: location.country } };
  }
  if (req.path.startsWith(TRANSLATIONS_PREFIX)) {
    const parts = req.path.slice(TRANSLATIONS_PREFIX.length).split('/');
    if (req.method !== 'GET' || parts.length !== 4 || !parts.every(TranslationResources.validSegment)) {
      return { status: 404, body: { code: 29404, message: 'no such translation resource' } };
    }
    const [project, version, lng, ns] = parts;
    const resource = translations.get(project, version, lng, ns);
    return resource === undefined ? { status: 404, body: { code: 29404, message: 'no such translation resource' } } : { status: 200, body: resource };
  }
  if (req.path.startsWith(COLLECT_PREFIX)) return { status: 200, body: { status: 1, error: null } };
  return undefined;
}
