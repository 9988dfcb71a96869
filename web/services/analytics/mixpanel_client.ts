// The analytics library behind the facade's small client interface.
import mixpanel, { type Mixpanel } from 'mixpanel-browser';
import type { AnalyticsClient, AnalyticsClientConfig } from './analytics';

const INSTANCE_NAME = 'quarvel';

export function createMixpanelClient(): AnalyticsClient {
  let instance: Mixpanel | null = null;
  return {
    init(token: string, config: AnalyticsClientConfig) {
      instance = mixpanel.init(
        token,
        {
          api_host: config.apiHost,
          track_pageview: config.trackPageview,
          persistence: config.persistence,
          autocapture: config.autocapture,
          debug: config.debug,
          secure_cookie: config.secureCookie,
          ip: config.ip,
        },
        INSTANCE_NAME,
      );
    },
    register: (properties) => instance?.register(properties),
    identify: (id) => instance?.identify(id),
    setUserProperties: (properties) => instance?.people.set(properties),
    track: (eventName, properties) => instance?.track(eventName, properties),
    distinctId: () => {
      const id: unknown = instance?.get_distinct_id();
      return typeof id === 'string' ? id : undefined;
    },
  };
}
