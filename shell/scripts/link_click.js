// Links that ask for a new window (target "_blank") to a web, mail or phone address open in the
// user's own programs; every other link navigates inside the window as usual.
(function () {
  'use strict';
  const win = window;
  const OUTSIDE = /^(https?:\/\/|mailto:|tel:)/;
  win.document.addEventListener('click', (event) => {
    const body = win.document.body;
    let node = event.target;
    if (!body || !node || !body.contains(node)) return;
    while (node && node !== body && !(node.tagName === 'A' && node.hasAttribute('href'))) node = node.parentElement;
    if (!node || node === body) return;
    const address = node.href;
    if (address && OUTSIDE.test(address) && node.target === '_blank') {
      event.preventDefault();
      win.__DESKTOP_INTERNALS__.invoke('plugin:shell|open', { path: address });
    }
  });
})();
