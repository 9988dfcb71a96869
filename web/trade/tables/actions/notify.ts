// Shows an action message as a toast.
import { toastError, toastLoading, toastSuccess, toastWarning } from '../../../ui/components/toasts';
import { t } from '../../../content';
import type { ActionMessage } from './messages';

export function messageTitle(m: ActionMessage): string {
  return (m.prefix ?? '') + (m.key ? t(m.key, m.values) : (m.detail ?? ''));
}

export function showActionMessage(m: ActionMessage, id?: string): void {
  const options = {
    ...(id ? { id } : {}),
    title: messageTitle(m),
    subtitle: m.subtitle ? t(m.subtitle, m.subtitleValues) : m.key && m.detail ? m.detail : undefined,
  };
  if (m.tone === 'success') toastSuccess(options);
  else if (m.tone === 'warning') toastWarning(options);
  else toastError(options);
}

export function showProgress(id: string, key: string, values?: Record<string, unknown>): void {
  toastLoading({ id, title: t(key, values) });
}
