// Sends true for every Escape key press. The listener is kept in the window global the host
// names, so that running this again under the same name replaces it instead of adding one.
function deckListenForEscape(send, name) {
  if (typeof window[name] === 'function') window.removeEventListener('keydown', window[name]);
  window[name] = function (e) { if (e.key === 'Escape') send(true); };
  window.addEventListener('keydown', window[name]);
}
