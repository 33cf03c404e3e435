// The page side of a windowed list: after each scroll, resize, focus change or applied batch,
// one report per animation frame of the scroll position, the view's height, the form that
// shows, where each run of lines begins and ends, the drawn lines' heights and which of them
// holds the focus. cfg: {scroll, forms, head}, the list's selectors (see LinesConfig).
// eslint-disable-next-line no-unused-vars
function linesReport(send, cfg) {
  'use strict';
  let alive = true, asked = false, scrolled = false, pinned = false, lastTop = 0, applied = false;
  // The first drawn line in the view and where it stood in the content: when a batch moved it
  // there (spacers whose lines were measured), the view follows it, within the same list only (a
  // search, a filter or a sort starts from the scroll position as it is).
  let anchor = null, anchorAt = 0, anchorList = null;
  // A scroll the keys or the wheel started glides on for a while, and setting the position would
  // stop it: the line is not put back until the glide is over.
  let glideUntil = 0;
  const kGlideMs = 500;        // how long a key or wheel scroll is taken to glide
  const kGlideGoesOnMs = 150;  // and how much longer each of its scroll events shows it lasts
  // Home or End pressed: 'start' or 'end' until the lines there are drawn. The view stays where
  // it is meanwhile and the reports ask for that end; then it goes there at once, so that no
  // frame shows spacers alone (a glide there would pass over lines never drawn).
  let jump = null;
  const reached = (spacers) => (jump === 'start' ? spacers[0] : spacers[spacers.length - 1]).offsetHeight < 1;
  const gliding = () => performance.now() < glideUntil;
  const typing = (el) => el.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName);
  const kScrollKeys = ['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' '];
  const area = () => document.querySelector(cfg.scroll);
  const shownForm = (sc) => {
    for (let i = 0; i < cfg.forms.length; ++i) {
      const f = cfg.forms[i] ? sc.querySelector(cfg.forms[i]) : sc;
      if (f && f.getClientRects().length) return [i, f];
    }
    return null;
  };
  const atEnd = (sc) => sc.scrollTop > 0 && sc.scrollTop + sc.clientHeight >= sc.scrollHeight - 1;
  const report = () => {
    asked = false;
    if (!alive) return;
    const sc = area();
    if (!sc) return;
    const found = shownForm(sc);
    if (!found) return;
    const [form, body] = found;
    const spacers = body.querySelectorAll('.lines-spacer');
    if (!spacers.length || !spacers[0].hasAttribute('data-window')) return;
    // After a batch, before this frame is painted: the view back at the end, or the anchor back
    // in its place (read here, where the page lays out anyway, not at once after the batch).
    if (applied) {
      applied = false;
      if (pinned) hold(sc);
      else if (anchor && anchor.isConnected && !gliding() && anchorList === spacers[0].getAttribute('data-list')) {
        const moved = anchor.getBoundingClientRect().top - sc.getBoundingClientRect().top + sc.scrollTop - anchorAt;
        if (Math.abs(moved) >= 1) sc.scrollTop += moved;
      }
    }
    if (jump && reached(spacers)) {
      pinned = jump === 'end';
      sc.scrollTop = pinned ? sc.scrollHeight : 0;
      jump = null;
      scrolled = true;
    }
    const sr = sc.getBoundingClientRect();
    const base = sr.top - sc.scrollTop;
    const head = cfg.head ? sc.querySelector(cfg.head) : null;
    const headHeight = head && head.getClientRects().length ? head.offsetHeight : 0;
    const active = document.activeElement;
    anchor = null;
    anchorList = spacers[0].getAttribute('data-list');
    const heights = [], runs = [];
    let focus = null;
    for (const sp of spacers) {
      const r = sp.getBoundingClientRect();
      if (sp.hasAttribute('data-window') || !runs.length) runs.push([r.top - base, r.bottom - base]);
      else runs[runs.length - 1][1] = r.bottom - base;
      for (let n = sp.nextElementSibling; n && !n.classList.contains('lines-spacer'); n = n.nextElementSibling) {
        const next = n.nextElementSibling;
        const nr = n.getBoundingClientRect();
        if (focus === null && active && n.contains(active)) focus = heights.length;
        if (!anchor && sc.scrollTop > 0 && nr.bottom > sr.top + headHeight && nr.top < sr.bottom) {
          anchor = n;
          anchorAt = nr.top - sr.top + sc.scrollTop;
        }
        heights.push(next ? next.getBoundingClientRect().top - nr.top : nr.height);
      }
    }
    hold(sc);
    const top = jump === 'start' ? 0 : jump === 'end' ? sc.scrollHeight - sc.clientHeight : sc.scrollTop;
    send({top: top + headHeight, scrolled: scrolled || !!jump, view: sc.clientHeight - headHeight, form,
          window: spacers[0].getAttribute('data-window'), heights, runs, focus});
    scrolled = false;
  };
  const ask = () => { if (!asked) { asked = true; requestAnimationFrame(report); } };
  // Held at the end: by a scroll down to it, or by the End key in the list (whose smooth scroll
  // aims at an end that moves as the lines there are measured). A scroll up lets go.
  const hold = (sc) => { if (pinned && sc.scrollTop + sc.clientHeight < sc.scrollHeight - 1) sc.scrollTop = sc.scrollHeight; };
  const onScroll = (e) => {
    scrolled = true;
    const sc = area();
    if (sc && e.target === sc) {
      if (sc.scrollTop < lastTop) pinned = false;
      else if (atEnd(sc)) pinned = true;
      lastTop = sc.scrollTop;
      if (gliding()) glideUntil = Math.max(glideUntil, performance.now() + kGlideGoesOnMs);
    }
    ask();
  };
  // The keys, the wheel and the scroll bar decide before their scroll arrives, so that a batch
  // coming in between does not take the view back to the end.
  const onKey = (e) => {
    const sc = area();
    if (!sc || e.altKey || e.shiftKey || !sc.contains(e.target)) return;
    jump = null;
    if ((e.key === 'Home' || e.key === 'End') && !e.ctrlKey && !e.metaKey && !e.defaultPrevented && !typing(e.target)) {
      e.preventDefault();
      jump = e.key === 'Home' ? 'start' : 'end';
      pinned = false;
      glideUntil = 0;
      report();
      return;
    }
    if (kScrollKeys.includes(e.key)) glideUntil = performance.now() + kGlideMs;
    if (e.key === 'ArrowUp' || e.key === 'PageUp') pinned = false;
  };
  const onWheel = (e) => {
    jump = null;
    glideUntil = performance.now() + kGlideMs;
    if (e.deltaY < 0) pinned = false;
  };
  const onPress = (e) => { const sc = area(); if (sc && e.target === sc) { pinned = false; jump = null; } };
  const onApplied = () => {
    if (!alive) return;
    applied = true;
    ask();
  };
  document.addEventListener('scroll', onScroll, true);
  document.addEventListener('focusin', ask, true);
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('wheel', onWheel, {capture: true, passive: true});
  document.addEventListener('mousedown', onPress, true);
  window.addEventListener('resize', ask);
  const offApplied = window.__corvelo && window.__corvelo.onApplied ? window.__corvelo.onApplied(onApplied) : null;
  ask();
  return () => {
    alive = false;
    if (typeof offApplied === 'function') offApplied();
    document.removeEventListener('scroll', onScroll, true);
    document.removeEventListener('focusin', ask, true);
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('wheel', onWheel, {capture: true});
    document.removeEventListener('mousedown', onPress, true);
    window.removeEventListener('resize', ask);
  };
}
