#pragma once
// Text areas that grow with their content. The stylesheet asks for it with `field-sizing:
// content`, which this web view does not support yet; where it does not, this page script
// sets each text area of the panel to the height of its content: at once while the user
// types, and after a batch only for a text area whose value changed since it was last sized.
// Installed once per page.
namespace corvelo::components::detail {

inline constexpr const char* GROW_TEXT_AREAS = R"js(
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
)js";

}  // namespace corvelo::components::detail
