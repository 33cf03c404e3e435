// The contact field's list, drawn by the page: the host renders the field (a button of role
// combobox that shows the chosen contact) and hands this script every entry once, as data; the
// page opens the list at a press, narrows it as the user types and draws only the entries in
// view. A pick is reported as the field's change event, its value the picked id, as a select's
// would be, so the host writes the cell on the same path as before.
//
// data: {field: the field's data-contact-field mark, version: the list's version, label: the
// listbox's name, list: [[id, text], ...] in the order shown, "No one in particular" first, as
// JSON text}. The text is parsed once the page has painted, or at the first press before that,
// so that a large list does not hold up the panel's first frame.
// eslint-disable-next-line no-unused-vars
function contactField(send, data) {
  'use strict';
  const kRow = 30;      // an entry's height in px, as the stylesheet draws it
  const kMargin = 8;    // entries drawn past the view on each side
  const kShownRows = 10;  // entries the list shows before it scrolls
  let list = null;
  const entries = () => {
    if (!list) {
      list = JSON.parse(data.list);
      data.list = null;
    }
    return list;
  };
  let lowered = null;  // the texts lower-cased, made at the first narrowing
  const field = () => document.querySelector('[data-contact-field="' + data.field + '"]');
  const listId = 'contact-list-' + data.field;

  // Open state: the entries shown (indices into list), the active one among them, the typed text.
  let pop = null, scroller = null, space = null, typed = null;
  let shown = [], active = 0, drawn = new Map(), alive = true;

  const pickedIndex = (el) => {
    const list = entries();
    const id = el.getAttribute('data-contact') || '';
    for (let i = 0; i < list.length; ++i) if (list[i][0] === id) return i;
    return 0;
  };
  const optionId = (k) => listId + '-' + shown[k];

  const build = (el) => {
    pop = document.createElement('div');
    pop.className = 'contact-pop';
    typed = document.createElement('div');
    typed.className = 'contact-typed';
    scroller = document.createElement('div');
    scroller.className = 'contact-list';
    scroller.id = listId;
    scroller.setAttribute('role', 'listbox');
    scroller.setAttribute('aria-label', data.label);
    scroller.tabIndex = -1;
    space = document.createElement('div');
    space.className = 'contact-space';
    scroller.appendChild(space);
    pop.appendChild(typed);
    pop.appendChild(scroller);
    // The field keeps the focus: a press in the list picks or scrolls, never focuses.
    pop.addEventListener('mousedown', (e) => {
      e.preventDefault();
      const o = e.target.closest('.contact-option');
      if (o) pick(el, Number(o.getAttribute('data-index')));
    });
    scroller.addEventListener('scroll', draw, {passive: true});
    document.body.appendChild(pop);
  };

  const place = (el) => {
    const r = el.getBoundingClientRect();
    const below = innerHeight - r.bottom - 8, above = r.top - 8;
    const want = Math.min(shown.length, kShownRows) * kRow + 40;
    pop.style.left = Math.max(4, Math.min(r.left, innerWidth - Math.max(r.width, 240) - 4)) + 'px';
    pop.style.width = Math.max(r.width, 240) + 'px';
    const up = below < Math.min(want, 200) && above > below;
    const room = Math.max(120, up ? above : below);
    pop.style.maxHeight = room + 'px';
    if (up) { pop.style.top = ''; pop.style.bottom = (innerHeight - r.top + 2) + 'px'; }
    else { pop.style.bottom = ''; pop.style.top = (r.bottom + 2) + 'px'; }
  };

  // Only the entries in view and a few beyond are in the page.
  const draw = () => {
    if (!pop) return;
    space.style.height = (shown.length * kRow) + 'px';
    const top = scroller.scrollTop, height = scroller.clientHeight || kRow * kShownRows;
    const first = Math.max(0, Math.floor(top / kRow) - kMargin);
    const last = Math.min(shown.length, Math.ceil((top + height) / kRow) + kMargin);
    const keep = new Map();
    const picked = pickedIndex(field() || document.body);
    for (let k = first; k < last; ++k) {
      const i = shown[k];
      let o = drawn.get(i);
      if (!o) {
        o = document.createElement('div');
        o.className = 'contact-option';
        o.setAttribute('role', 'option');
        o.setAttribute('data-index', String(i));
        o.id = listId + '-' + i;
        o.textContent = list[i][1];
        space.appendChild(o);
      } else drawn.delete(i);
      o.style.top = (k * kRow) + 'px';
      const on = k === active;
      if ((o.getAttribute('aria-selected') === 'true') !== on) o.setAttribute('aria-selected', on ? 'true' : 'false');
      o.classList.toggle('contact-option-picked', i === picked);
      keep.set(i, o);
    }
    for (const o of drawn.values()) o.remove();
    drawn = keep;
  };

  const reveal = () => {
    const h = scroller.clientHeight || kRow * kShownRows;
    const at = active * kRow;
    if (at < scroller.scrollTop) scroller.scrollTop = at;
    else if (at + kRow > scroller.scrollTop + h) scroller.scrollTop = at + kRow - h;
  };

  const setActive = (el, k) => {
    active = Math.max(0, Math.min(shown.length - 1, k));
    space.style.height = (shown.length * kRow) + 'px';  // the scroll range first, then the scroll
    reveal();
    draw();
    if (shown.length) el.setAttribute('aria-activedescendant', optionId(active));
    else el.removeAttribute('aria-activedescendant');
  };

  const narrow = (el, text) => {
    typed.textContent = text;
    typed.classList.toggle('contact-typed-empty', text === '');
    if (text === '') {
      shown = list.map((_, i) => i);
    } else {
      if (!lowered) lowered = list.map((e) => e[1].toLowerCase());
      const t = text.toLowerCase();
      const starts = [], inside = [];
      for (let i = 0; i < lowered.length; ++i) {
        const at = lowered[i].indexOf(t);
        if (at === 0) starts.push(i); else if (at > 0) inside.push(i);
      }
      shown = starts.concat(inside);
    }
    el.__contactText = text;
    for (const o of drawn.values()) o.remove();
    drawn = new Map();
    scroller.scrollTop = 0;
    place(el);
    setActive(el, 0);
  };

  const open = (el, text) => {
    entries();
    if (!pop) build(el);
    pop.hidden = false;
    el.setAttribute('aria-expanded', 'true');
    el.setAttribute('aria-controls', listId);
    if (text) { narrow(el, text); return; }
    typed.textContent = '';
    typed.classList.add('contact-typed-empty');
    el.__contactText = '';
    shown = list.map((_, i) => i);
    place(el);
    for (const o of drawn.values()) o.remove();
    drawn = new Map();
    const picked = pickedIndex(el);
    space.style.height = (shown.length * kRow) + 'px';
    scroller.scrollTop = Math.max(0, picked * kRow - kRow * 3);
    setActive(el, picked);
  };

  const isOpen = () => !!pop && !pop.hidden;
  // Parsed after the first frame, before a press is likely; a press before that parses them.
  let later = null;
  const frame = requestAnimationFrame(() => { later = setTimeout(entries, 0); });

  const close = (el) => {
    if (!pop) return;
    pop.hidden = true;
    for (const o of drawn.values()) o.remove();
    drawn = new Map();
    if (el) {
      el.setAttribute('aria-expanded', 'false');
      el.removeAttribute('aria-activedescendant');
    }
  };

  const pick = (el, i) => {
    close(el);
    el.focus({preventScroll: true});
    if (i === undefined || i < 0 || i >= list.length) return;
    const id = list[i][0];
    if (id === (el.getAttribute('data-contact') || '')) return;
    el.value = id;
    el.dispatchEvent(new Event('change', {bubbles: true}));
  };

  const page = () => Math.max(1, Math.floor((scroller.clientHeight || kRow * kShownRows) / kRow) - 1);

  const onKey = (e) => {
    const el = field();
    if (!el || e.target !== el || e.ctrlKey || e.metaKey) return;
    const k = e.key;
    const printable = k.length === 1 && !e.altKey;
    if (!isOpen()) {
      if (k === ' ' || k === 'ArrowDown' || k === 'ArrowUp' || k === 'Enter' || (e.altKey && k === 'ArrowDown')) open(el, '');
      else if (printable) open(el, k);
      else return;
    } else if (k === 'Escape' || (e.altKey && k === 'ArrowUp')) close(el);
    else if (k === 'Tab') { close(el); return; }
    else if (k === 'Enter') pick(el, shown[active]);
    else if (k === 'ArrowDown') setActive(el, active + 1);
    else if (k === 'ArrowUp') setActive(el, active - 1);
    else if (k === 'PageDown') setActive(el, active + page());
    else if (k === 'PageUp') setActive(el, active - page());
    else if (k === 'Home') setActive(el, 0);
    else if (k === 'End') setActive(el, shown.length - 1);
    else if (k === 'Backspace') narrow(el, (el.__contactText || '').slice(0, -1));
    else if (printable) narrow(el, (el.__contactText || '') + k);
    else return;
    // Handled here: no button press, no scroll of the panel, no other Escape.
    e.preventDefault();
    e.stopPropagation();
  };
  const onPress = (e) => {
    const el = field();
    if (!el || e.button !== 0) return;
    if (el.contains(e.target)) {
      e.preventDefault();  // the field takes the focus, but no text selection starts
      el.focus({preventScroll: true});
      if (isOpen()) close(el); else open(el, '');
    } else if (isOpen() && !pop.contains(e.target)) close(el);
  };
  const onBlur = (e) => { const el = field(); if (el && e.target === el && isOpen()) close(el); };
  const onMove = () => { const el = field(); if (isOpen() && el) place(el); };
  const onScroll = (e) => { if (isOpen() && !pop.contains(e.target)) onMove(); };
  // The contacts changed: the host sends the new list with a new script.
  const watcher = new MutationObserver(() => {
    const el = field();
    if (alive && el && el.getAttribute('data-contacts') !== data.version) send({need: el.getAttribute('data-contacts')});
  });
  const el0 = field();
  if (el0) watcher.observe(el0, {attributes: true, attributeFilter: ['data-contacts']});

  document.addEventListener('keydown', onKey, true);
  document.addEventListener('mousedown', onPress, true);
  document.addEventListener('focusout', onBlur, true);
  document.addEventListener('scroll', onScroll, true);
  window.addEventListener('resize', onMove);
  if (el0 && el0.getAttribute('data-contacts') !== data.version) send({need: el0.getAttribute('data-contacts')});
  return () => {
    alive = false;
    cancelAnimationFrame(frame);
    if (later !== null) clearTimeout(later);
    watcher.disconnect();
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('mousedown', onPress, true);
    document.removeEventListener('focusout', onBlur, true);
    document.removeEventListener('scroll', onScroll, true);
    window.removeEventListener('resize', onMove);
    const el = field();
    if (el && isOpen()) close(el);
    if (pop) pop.remove();
    pop = scroller = space = typed = null;
    drawn = new Map();
    lowered = null;
    list = null;
    data.list = null;
  };
}
