// What the desktop updater asks before it applies an update: the strategy engine holds it back while
// a strategy runs (provided to the updater through the page's parts).

/**
 * Asked before an update is applied: false keeps the page running, which postpones the update like
 * a snooze.
 */
export type ApplyGuard = () => Promise<boolean>;
