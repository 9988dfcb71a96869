// Elements carrying the drag-region attribute move the window; a double click toggles maximise.
(function () {
  'use strict';
  const win = window;
  const ATTRIBUTE = 'data-desktop-drag-region';
  win.document.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button !== 0 || !target || typeof target.hasAttribute !== 'function' || !target.hasAttribute(ATTRIBUTE)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    win.__DESKTOP_INTERNALS__.invoke(command).catch(() => {});
  });
})();
