import i18next from 'i18next';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetErrorServices } from '../../core/errors/error_services';
import { PasskeySigningRequiredError, TxError } from '../../core/errors/errors';
import { showToastFromError } from './error_toasts';
import { wirePageErrorServices } from './page_error_services';

afterEach(() => {
  resetErrorServices();
  vi.restoreAllMocks();
});

describe('page error services', () => {
  it('translate through i18next and toast through sonner once wired', async () => {
    await i18next.init({ lng: 'en', resources: { en: { translation: { api_errors: { invalid_nonce: 'Invalid nonce' }, passkey_signing_required: 'Confirm with your passkey.' } } } });
    const shown = vi.spyOn(toast, 'error').mockImplementation(() => 'id');
    await showToastFromError(new TxError('invalid nonce', 21104));
    expect(shown).not.toHaveBeenCalled();
    expect(new PasskeySigningRequiredError().message).toBe('passkey_signing_required');

    wirePageErrorServices();
    await showToastFromError(new TxError('invalid nonce', 21104));
    expect(shown).toHaveBeenCalledWith('Invalid nonce', { id: 'error:api_errors.invalid_nonce' });
    expect(new PasskeySigningRequiredError().message).toBe('Confirm with your passkey.');
  });
});
