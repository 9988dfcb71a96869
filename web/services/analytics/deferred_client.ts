// An analytics client whose library is fetched on first use. The facade creates its client only
// when sending is on, so a build without an analytics project never fetches the library; calls made
// while it loads are kept and replayed in their order once it is there.
import type { AnalyticsClient } from './analytics';

type Call = (client: AnalyticsClient) => void;

/** A client that loads the real one with `load` and forwards every call to it, in order. */
export function deferredAnalyticsClient(load: () => Promise<AnalyticsClient>): AnalyticsClient {
  let client: AnalyticsClient | null = null;
  let queue: Call[] | null = [];
  const run = (call: Call) => {
    if (client !== null) {
      try {
        call(client);
      } catch {
        // the library's failures never reach the feature that tracked
      }
    } else queue?.push(call);
  };
  load().then(
    (loaded) => {
      client = loaded;
      const pending = queue ?? [];
      queue = null;
      for (const call of pending) run(call);
    },
    () => {
      // no library, no events: the page goes on without analytics
      queue = null;
    },
  );
  return {
    init: (token, config) => run((c) => c.init(token, config)),
    register: (properties) => run((c) => c.register(properties)),
    identify: (id) => run((c) => c.identify(id)),
    setUserProperties: (properties) => run((c) => c.setUserProperties(properties)),
    track: (eventName, properties) => run((c) => c.track(eventName, properties)),
    distinctId: () => client?.distinctId(),
  };
}
