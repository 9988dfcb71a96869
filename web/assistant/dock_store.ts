// Whether the assistant's dock is open (closed at every page load).
import { create } from 'zustand';

export const agentDockStore = create<{ open: boolean }>(() => ({ open: false }));
export const closeAgentDock = (): void => agentDockStore.setState({ open: false });
export const toggleAgentDock = (): void => agentDockStore.setState((s) => ({ open: !s.open }));
