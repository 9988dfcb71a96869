// Translated texts with their built-in English, used until (or where) the translations lack a key.
import { errorServices } from '../errors/error_services';

export function translated(key: string, english: string): string {
  const text = errorServices().t(key, { defaultValue: english });
  return typeof text === 'string' && text !== '' && text !== key ? text : english;
}
