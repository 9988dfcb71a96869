// What the other folders use of this feature: they import it from here, never from a path inside.
export { useAddressName, useEnsName } from './profiles/hooks';
export { normaliseProfile, xHandleLink } from './profiles/model';
export { captureXCallback } from './profiles/x_link';
export { InviteButton } from './referrals/dialogs';
export { useL1Metadata } from './referrals/hooks';
export { referralUpgradeCheck } from './referrals/model';
export { ChannelLinks, openSupport } from './referrals/team_access';
