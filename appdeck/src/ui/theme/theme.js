// The window's two looks: the body's light class, and the system's colour scheme, followed
// for as long as the channel that runs deckFollowColorScheme stays open.
// A change of look is drawn at once: the controls' hover transitions would otherwise fade every
// colour, so a window opening in the light look would show the dark one first.
function deckSetLight(light) {
  var body = document.body;
  if (body.classList.contains('light') === light) return;
  var still = document.createElement('style');
  still.textContent = '*, *::before, *::after { transition: none !important; }';
  document.head.appendChild(still);
  body.classList.toggle('light', light);
  void getComputedStyle(body).color;  // the new colours are resolved while nothing moves
  requestAnimationFrame(function () { still.remove(); });
}

function deckFollowColorScheme(send) {
  var list = window.matchMedia('(prefers-color-scheme: light)');
  send(list.matches);
  var changed = function (e) { send(e.matches); };
  list.addEventListener('change', changed);
  return function () { list.removeEventListener('change', changed); };
}
