// A trader's name wherever addresses are shown: identicon, the chosen name (else the short address)
// and a link to the name's source.
import { isPartnerEdition } from '../../core/editions/edition';
import { buildSettings } from '../../services/build_settings';
import { PixelMark } from '../../ui/identicon/PixelMark';
import { Icon } from '../../ui/icons/Icon';
import { useAddressName } from './hooks';
import { sourceLink, type NameKind, type Profile } from './model';

export function NameSourceLink({ kind, name, profile }: { kind: NameKind | null; name: string | null; profile: Profile | null }) {
  if (isPartnerEdition() || !kind || !name) return null;
  const href = sourceLink(kind, name, profile, buildSettings.social);
  if (!href) return null;
  const x = kind === 'x';
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      aria-label={x ? 'X' : 'ENS'}
      data-testid={`name-source-link-${kind}`}
      onClick={(e) => e.stopPropagation()}
      className="inline-grid size-4 place-items-center text-muted hover:text-ink"
    >
      <Icon name={x ? 'twitter' : 'eth'} className="size-3" />
    </a>
  );
}
NameSourceLink.displayName = 'NameSourceLink';

export function NameCell({ address, size = 20, withIcon = true }: { address: string; size?: number; withIcon?: boolean }) {
  const n = useAddressName(address);
  return (
    <span className="inline-flex min-w-0 items-center gap-1.5" data-testid="name-cell" title={address}>
      {withIcon && <PixelMark address={address} size={size} />}
      <span className="truncate" data-testid="name-cell-label">
        {n.label}
      </span>
      <NameSourceLink kind={n.kind} name={n.name} profile={n.profile} />
    </span>
  );
}
NameCell.displayName = 'NameCell';
