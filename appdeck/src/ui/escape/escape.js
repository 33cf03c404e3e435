// Sends true for every Escape key press. The listener is kept in the window global the host
// names, so that running this again under the same name replaces it instead of adding one.
// The function it returns ends the listener with the view that installed it.
function deckListenForEscape(send, name) {
  if (typeof window[name] === 'function') window.removeEventListener('keydown', window[name]);
  var own = function (e) { if (e.key === 'Escape') send(true); };
  window[name] = own;
  window.addEventListener('keydown', own);
  return function () {
    window.removeEventListener('keydown', own);
    if (window[name] === own) delete window[name];
  };
}
