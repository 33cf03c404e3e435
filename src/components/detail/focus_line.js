// A line just made ("+ Contact" and the like) is edited at once: the focus goes to the first
// field of its panel as soon as a batch has put the panel in the page. data: {line}, its id.
// eslint-disable-next-line no-unused-vars
function focusFirstField(data) {
  'use strict';
  const give = () => {
    const panel = [...document.querySelectorAll('.detail-col[data-line]')].find((p) => p.getAttribute('data-line') === data.line);
    if (!panel) return false;
    const f = panel.querySelector('.detail-body input, .detail-body textarea, .detail-body select, .detail-body button');
    if (f) f.focus();
    return true;
  };
  if (give() || !window.__corvelo || !window.__corvelo.onApplied) return;
  let left = 3;
  const off = window.__corvelo.onApplied(() => { if (give() || --left <= 0) off(); });
}
