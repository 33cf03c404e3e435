// The follow-ups page keeps the keyboard where the work is: an entry that "Done" or "In a
// week" pressed from the keyboard takes out of the list takes the focus with it, so the focus goes to the same button of
// the entry that came after it (or before it, at the end), and the keys go on working there.
// data: {list}, the scroll area's selector.
// eslint-disable-next-line no-unused-vars
function followUpsFocus(send, data) {
  'use strict';
  // The pressed button's place: its entry's neighbours, and which of its buttons it is.
  let pressed = null;
  const note = (e) => {
    const list = document.querySelector(data.list);
    const button = e.target.closest && e.target.closest('.followup button');
    if (!list || !button || !list.contains(button)) return;
    const entry = button.closest('.followup');
    const all = [...list.querySelectorAll('.followup')];
    const at = all.indexOf(entry);
    pressed = {button, entry, next: all[at + 1] || null, prev: all[at - 1] || null,
               nth: [...entry.querySelectorAll('button')].indexOf(button)};
  };
  const onKey = (e) => { if (e.key === 'Enter' || e.key === ' ') note(e); };
  const onApplied = () => {
    if (!pressed || pressed.button.isConnected) return;
    const lost = !document.activeElement || document.activeElement === document.body;
    const to = [pressed.next, pressed.prev].find((n) => n && n.isConnected);
    if (lost && to) {
      const buttons = to.querySelectorAll('button');
      const b = buttons[Math.min(pressed.nth, buttons.length - 1)];
      if (b) b.focus({preventScroll: false});
    }
    pressed = null;
  };
  document.addEventListener('keydown', onKey, true);
  const off = window.__corvelo && window.__corvelo.onApplied ? window.__corvelo.onApplied(onApplied) : null;
  return () => {
    document.removeEventListener('keydown', onKey, true);
    if (typeof off === 'function') off();
  };
}
