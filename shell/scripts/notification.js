// The page's Notification constructor, handed to the desktop's notification service.
(function () {
  'use strict';
  const win = window;
  const invoke = (cmd, args) => win.__DESKTOP_INTERNALS__.invoke(cmd, args);
  let permission = 'default';
  invoke('plugin:notification|is_permission_granted').then(
    (granted) => {
      permission = granted === true ? 'granted' : 'default';
    },
    () => {},
  );

  class Notification {
    constructor(title, options = {}) {
      invoke('plugin:notification|notify', { options: { ...options, title } }).catch(() => {});
    }

    static get permission() {
      return permission;
    }

    static async requestPermission() {
      const answer = await invoke('plugin:notification|request_permission');
      permission = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer;
      return permission;
    }
  }
  Object.defineProperty(win, 'Notification', { value: Notification, writable: false, configurable: false });
})();
