// Whether the "Link Mobile Device" dialog is open (opened from the wallet menu).
import { create } from 'zustand';

export const useLinkMobileDevice = create<{ open: boolean }>(() => ({ open: false }));
export const openLinkMobileDevice = () => useLinkMobileDevice.setState({ open: true });
