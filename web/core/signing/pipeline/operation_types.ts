import type { Signers } from '../signer_facade';

/** The argument object of a facade operation. */
export type ArgsOf<K extends keyof Signers> = Parameters<Signers[K]>[0];
