// Text areas that grow with their content, where the web view lacks `field-sizing: content`:
// each text area of the editor panel is set to the height of its content, at once while the
// user types, and after a batch only where its value changed since it was last sized.
function deckGrowTextAreas() {
  if (window.__detailGrow || (window.CSS && CSS.supports('field-sizing', 'content'))) return;
  var sized = new WeakMap();
  function grow(t) {
    sized.set(t, t.value);
    t.style.height = 'auto';
    t.style.height = (t.scrollHeight + t.offsetHeight - t.clientHeight) + 'px';
  }
  function growChanged() {
    var all = document.querySelectorAll('.detail-col textarea');
    for (var i = 0; i < all.length; i++) if (sized.get(all[i]) !== all[i].value) grow(all[i]);
  }
  window.__detailGrow = growChanged;
  document.addEventListener('input', function (e) {
    if (e.target.tagName === 'TEXTAREA' && e.target.closest('.detail-col')) grow(e.target);
  }, true);
  window.__corvelo.onApplied(growChanged);
  growChanged();
}
