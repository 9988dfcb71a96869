// The portfolio title's link to the wallet's public profile (drawn there through the page's parts),
// shown once the profile service knows one.
import { Link } from 'react-router';
import { useAppState } from '../../core/state/app_state';
import { profilePath } from '../../ui/display/people';
import { tr } from '../../ui/i18n';
import { usePublicProfile } from './hooks';

export function ProfileLink() {
  const address = useAppState((s) => s.l1Address);
  const profile = usePublicProfile(address);
  if (!profile.data) return null;
  return (
    <Link to={profilePath(address)} data-testid="portfolio-profile-link" className="text-sm text-muted underline hover:text-ink">
      {tr('profile_view_profile', 'View profile')}
    </Link>
  );
}
ProfileLink.displayName = 'ProfileLink';
