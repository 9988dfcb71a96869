// Both share dialogs, mounted once for the whole page.
import { SavedFeesDialog } from './SavedFeesDialog';
import { ShareCardDialog } from './ShareCardDialog';

export default function ShareDialogs() {
  return (
    <>
      <ShareCardDialog />
      <SavedFeesDialog />
    </>
  );
}
ShareDialogs.displayName = 'ShareDialogs';
