/** Exchange result codes and their messages as the exchange writes them. */
export const MESSAGES: Record<number, string> = {
  20001: 'invalid param',
  20008: 'order book does not exist or is delisted',
  20011: 'invalid expired time',
  20013: 'invalid auth',
  21100: 'account not found',
  21102: 'invalid account index',
  21104: 'invalid nonce',
  21105: 'batch transaction nonce is not increasing',
  21108: 'invalid public key, please run change pub key',
  21109: 'api key not found',
  21110: 'invalid api key index',
  21120: 'invalid signature',
  21500: 'transaction not found',
  21501: 'invalid tx info',
  21504: 'fail to l1 signature',
  21505: 'unsupported tx type',
  21513: 'tx info tx type length mismatch',
  21514: 'maximum 50 transactions allowed per batch',
  21518: 'invalid transaction attributes',
  21700: 'invalid order index',
  21728: 'client order index already exists',
  29404: 'not found',
  29500: 'internal server error',
  30001: 'Invalid Type',
  30003: 'Already Subscribed to ',
  30005: 'Invalid Channel',
  30007: 'Invalid Data',
};

export class ExchangeError extends Error {
  constructor(
    readonly code: number,
    message?: string,
    readonly status = 400,
  ) {
    super(message ?? MESSAGES[code] ?? 'error');
  }
  body(): { code: number; message: string } {
    return { code: this.code, message: this.message };
  }
}
