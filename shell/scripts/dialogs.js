// alert and confirm become native message dialogs; confirm answers through a promise.
(function () {
  'use strict';
  const win = window;
  const invoke = (cmd, args) => win.__DESKTOP_INTERNALS__.invoke(cmd, args);
  win.alert = (message) => {
    invoke('plugin:dialog|message', { message: String(message) }).catch(() => {});
  };
  win.confirm = (message) =>
    invoke('plugin:dialog|message', { message: String(message), buttons: 'OkCancel' }).then((answer) => answer === 'Ok');
})();
