// Keeps the focus inside a modal part of the page while it is open; see focus.hpp.
// data: {within, first, back}, selectors.
// eslint-disable-next-line no-unused-vars
function focusTrap(send, data) {
  'use strict';
  const part = () => document.querySelector(data.within);
  const held = document.activeElement;
  const opener = held && held !== document.body && !(part() && part().contains(held)) ? held : null;
  const controls = (p) => [...p.querySelectorAll('button, [href], input, select, textarea, [tabindex]')]
    .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length);
  const enter = (p) => {
    const f = (data.first && p.querySelector(data.first)) || controls(p)[0];
    if (f) f.focus({preventScroll: true});
    else {
      if (!p.hasAttribute('tabindex')) p.tabIndex = -1;
      p.focus({preventScroll: true});
    }
  };
  const onKey = (e) => {
    const p = part();
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || !p) return;
    const all = controls(p);
    const at = all.indexOf(document.activeElement);
    let to = null;
    if (!all.length) to = p;
    else if (at < 0) to = e.shiftKey ? all[all.length - 1] : all[0];
    else if (e.shiftKey && at === 0) to = all[all.length - 1];
    else if (!e.shiftKey && at === all.length - 1) to = all[0];
    if (!to) return;
    e.preventDefault();
    to.focus({preventScroll: true});
  };
  const onFocus = (e) => {
    const p = part();
    if (p && !p.contains(e.target)) enter(p);
  };
  const p0 = part();
  if (p0 && !p0.contains(document.activeElement)) enter(p0);
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('focusin', onFocus, true);
  return () => {
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('focusin', onFocus, true);
    const inside = () => {
      const a = document.activeElement;
      return !a || a === document.body || !a.isConnected || (part() && part().contains(a));
    };
    if (opener && opener.isConnected) {
      if (inside()) opener.focus({preventScroll: true});
      return;
    }
    if (!data.back) return;
    // The opener was replaced: its successor comes with a batch (this one, or the next).
    const give = () => {
      const b = document.querySelector(data.back);
      if (b && inside()) b.focus({preventScroll: true});
      return !!b;
    };
    if (give() || !window.__corvelo || !window.__corvelo.onApplied) return;
    let left = 3;
    const off = window.__corvelo.onApplied(() => { if (give() || --left <= 0) off(); });
  };
}
