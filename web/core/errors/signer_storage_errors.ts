// Failures of the remembered-signer storage (the encrypted vault and its plaintext fallback).

export const SIGNER_STORAGE_UNAVAILABLE = 'Remembered signer storage is unavailable';

/** The remembered-signer storage could not be read or written. */
export class SignerStorageError extends Error {
  override name: string = 'SignerStorageError';
  constructor(message: string = SIGNER_STORAGE_UNAVAILABLE, options?: ErrorOptions) {
    super(message, options);
  }
}

/** Remembered logins were cleared (or the epoch changed) while the operation ran; its result is void. */
export class SignerStorageCancelledError extends SignerStorageError {
  override name = 'SignerStorageCancelledError';
  constructor(message = 'Remembered signer operation was cancelled') {
    super(message);
  }
}

/** A passkey envelope appeared for the pair while a plain write was in progress. */
export class SignerStorageSupersededError extends SignerStorageError {
  override name = 'SignerStorageSupersededError';
  constructor(message = 'Remembered signer was superseded by a passkey-protected key') {
    super(message);
  }
}
