// The page's side of the error model: translations from the shared i18next instance and toasts
// through sonner. The core only knows the ErrorServices interface; the page hands these in at start.
import i18next from 'i18next';
import { toast } from 'sonner';
import { configureErrorServices, type ErrorServices } from '../../core/errors/error_services';

export const pageErrorServices: Pick<ErrorServices, 't' | 'toast'> = {
  t: (key, options) => i18next.t(key, options ?? {}) as string,
  toast,
};

export function wirePageErrorServices(): void {
  configureErrorServices(pageErrorServices);
}
