// The referral program's documentation link, shown beside a transfer whose sender is one of the
// program's payers (the account's transfer history, the explorer's account log).
import { buildSettings } from '../build_settings';
import { openExternal } from '../desktop/external';
import { tr } from '../../ui/i18n';
import { Icon } from '../../ui/icons/Icon';
import { isReferralPayer } from './model';

/** Whether a transfer's sender (account index or L1 address, either may be missing) is a payer of the program. */
export function isProgramPayer(...senders: (number | string | null | undefined)[]): boolean {
  const payers = { accounts: buildSettings.social.referralPayerAccounts, addresses: buildSettings.transferSenders.referralPayout };
  return senders.some((s) => isReferralPayer(payers, s));
}

/** The program's documentation page on the documentation host; null when no host is configured. */
export function programDocsUrl(docsHost: string): string | null {
  return docsHost ? `${docsHost.replace(/\/+$/, '')}/programs/referral-program` : null;
}

export function ReferralProgramDocsLink() {
  const href = programDocsUrl(buildSettings.outside.docs);
  if (!href) return null;
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      data-testid="referral-program-docs-link"
      className="inline-flex items-center gap-0.5 text-xs text-link hover:underline"
      onClick={(e) => {
        // the row under it has its own click
        e.preventDefault();
        e.stopPropagation();
        void openExternal(href);
      }}
    >
      {tr('docs', 'Docs')}
      <Icon name="arrow" className="size-3 -rotate-45" />
    </a>
  );
}
ReferralProgramDocsLink.displayName = 'ReferralProgramDocsLink';
