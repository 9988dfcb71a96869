// The contracts of the testbed's chains, deployed by its fixed deployer: the same addresses on every
// start. The default build's settings point here (the testbed checks these against its deployment).
export const TESTBED_L1_CONTRACTS = {
  chainId: 1,
  rollup: '0x8e3CD43eAF07620f64Fc993dDEeF368BE5382214',
  usdc: '0x476323aaA16C543CA18A9e39EbcA46761CE938eC',
  qrv: '0xd192445851eb844deDf1F94bbfce45e8a6BC7f92',
  messaging: '0x7e402dd399AF22866F8b81D3E388D337Fa267D9a',
  gaslessDepositor: '0xB01044Db65DC28Dd747d9F56B5f7291071427efF',
  /** the rescue and claim contracts of the L1 and of the second chain */
  rescue: { 1: '0x2783eCB0F9Bd526B0DCD0b44Fcf99dE65bC85F97', 42161: '0x8e3CD43eAF07620f64Fc993dDEeF368BE5382214' },
  claim: { 1: '0x149957F4b690573467d9dD84B02c8CF31E08457F', 42161: '0xd192445851eb844deDf1F94bbfce45e8a6BC7f92' },
  sourceUsdc: '0x476323aaA16C543CA18A9e39EbcA46761CE938eC',
} as const;
