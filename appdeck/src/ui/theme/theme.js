// The window's two looks: the body's light class, and the system's colour scheme, followed
// for as long as the channel that runs deckFollowColorScheme stays open.
function deckSetLight(light) {
  document.body.classList.toggle('light', light);
}

function deckFollowColorScheme(send) {
  var list = window.matchMedia('(prefers-color-scheme: light)');
  send(list.matches);
  var changed = function (e) { send(e.matches); };
  list.addEventListener('change', changed);
  return function () { list.removeEventListener('change', changed); };
}
