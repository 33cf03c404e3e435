// The page side of the web UI: applies the host's edit batches to the DOM, reports
// events back with sequence numbers, and runs the host's page scripts and channels.
// All state lives in the host; this file only mirrors it. Nodes are built with
// createElement/createTextNode and data is set as text, attributes or properties,
// never parsed as markup.
(function () {
  'use strict';
  if (window.__corvelo) return;

  var handler = window.webkit && window.webkit.messageHandlers &&
                window.webkit.messageHandlers.corvelo;
  function post(message) {
    if (handler) handler.postMessage(JSON.stringify(message));
  }

  var root = document.getElementById('app');
  var nodes = new Map();      // host id -> DOM node
  var ids = new WeakMap();    // DOM node -> host id (elements and texts the host made)
  nodes.set(0, root);

  // Controlled inputs: the last event number each element sent, the value it sent,
  // and which elements are inside an IME composition.
  var lastSeq = new WeakMap();
  var lastSent = new WeakMap();
  var composing = new WeakSet();
  var seq = 0;

  // A select's value only takes once the matching option is in it, and the host may set the
  // value before it inserts the options: the value the host chose is kept and put back
  // after every batch that gave the select new options.
  var chosen = new WeakMap();  // select -> the value the host set
  var touched = null;          // selects to settle at the end of the batch

  var channels = new Map();   // channel id -> { open, cleanup }
  var appliedHooks = [];

  function node(id) {
    var n = nodes.get(id);
    if (n === undefined) throw new Error('unknown node ' + id);
    return n;
  }

  function adopt(id, n) {
    nodes.set(id, n);
    ids.set(n, id);
  }

  // Forgets a detached subtree. Nodes that were moved out of it earlier in the batch are
  // attached elsewhere and stay known.
  function forget(n) {
    if (n.isConnected) return;
    var stack = [n];
    while (stack.length) {
      var cur = stack.pop();
      var id = ids.get(cur);
      if (id !== undefined && nodes.get(id) === cur) nodes.delete(id);
      for (var c = cur.firstChild; c; c = c.nextSibling) {
        if (!c.isConnected) stack.push(c);
      }
    }
  }

  function stale(el, batchSeq) {
    var sent = lastSeq.get(el);
    return composing.has(el) || (sent !== undefined && sent > batchSeq);
  }

  function editable(el) {
    return el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT';
  }

  function setProperty(el, name, value, batchSeq) {
    if (name === 'value') {
      if (stale(el, batchSeq)) return;
      if (el.tagName === 'SELECT') {
        chosen.set(el, value);
        touched.add(el);
      }
      // Only a control the user types or picks in has a value of its own worth keeping (and
      // a caret that setting it would move); any other element's value may read as something
      // else (an option without one reads its text), so it is always written.
      if (editable(el) && el.value === value) return;
      el.value = value;
      return;
    }
    el[name] = value;
  }

  function selectOf(parent) {
    if (parent.tagName === 'SELECT') return parent;
    if (parent.tagName === 'OPTGROUP' && parent.parentNode && parent.parentNode.tagName === 'SELECT') {
      return parent.parentNode;
    }
    return null;
  }

  function settleSelects(batchSeq) {
    touched.forEach(function (el) {
      if (!chosen.has(el) || stale(el, batchSeq)) return;
      var value = chosen.get(el);
      if (el.value !== value) el.value = value;
    });
  }

  // Moving a node detaches it for a moment, which drops focus; put focus and caret back
  // on the element that had them when it is still in the page.
  function saveFocus() {
    var el = document.activeElement;
    if (!el || el === document.body) return null;
    var saved = { el: el, start: null, end: null, dir: null };
    try {
      if (typeof el.selectionStart === 'number') {
        saved.start = el.selectionStart;
        saved.end = el.selectionEnd;
        saved.dir = el.selectionDirection;
      }
    } catch (err) { /* inputs without a selection */ }
    return saved;
  }

  function restoreFocus(saved) {
    if (!saved || document.activeElement === saved.el || !saved.el.isConnected) return;
    saved.el.focus({ preventScroll: true });
    if (saved.start !== null) {
      try { saved.el.setSelectionRange(saved.start, saved.end, saved.dir); } catch (err) { /* ignore */ }
    }
  }

  // A moved element loses its own scroll position as well; read them all before the first
  // edit (one layout at most) and put them back at the end.
  function saveScrolls(edits) {
    var saved = null;
    for (var i = 0; i < edits.length; i++) {
      if (edits[i][0] !== 'in') continue;
      var n = nodes.get(edits[i][2]);
      if (!n || n.nodeType !== 1 || !n.isConnected) continue;
      var top = n.scrollTop, left = n.scrollLeft;
      if (top || left) (saved = saved || []).push([n, top, left]);
    }
    return saved;
  }

  function restoreScrolls(saved) {
    for (var i = 0; saved && i < saved.length; i++) {
      var n = saved[i][0];
      if (!n.isConnected) continue;
      if (n.scrollTop !== saved[i][1]) n.scrollTop = saved[i][1];
      if (n.scrollLeft !== saved[i][2]) n.scrollLeft = saved[i][2];
    }
  }

  function applyBatch(batchSeq, edits) {
    var scrolls = saveScrolls(edits);
    var removed = [];
    var focus = null;
    var moved = false;
    touched = new Set();
    for (var i = 0; i < edits.length; i++) {
      var e = edits[i];
      try {
        switch (e[0]) {
          case 'el': adopt(e[1], document.createElement(e[2])); break;
          case 'ns': adopt(e[1], document.createElementNS(e[3], e[2])); break;
          case 'tx': adopt(e[1], document.createTextNode(e[2])); break;
          case 'st': node(e[1]).data = e[2]; break;
          case 'at': node(e[1]).setAttribute(e[2], e[3]); break;
          case 'ra': node(e[1]).removeAttribute(e[2]); break;
          case 'pr': setProperty(node(e[1]), e[2], e[3], batchSeq); break;
          case 'in': {
            var parent = node(e[1]);
            var child = node(e[2]);
            var before = e[3] ? node(e[3]) : null;
            if (before && before.parentNode !== parent) before = null;
            if (before === child) break;
            var sel = selectOf(parent);
            if (sel) touched.add(sel);
            if (child.parentNode !== parent || child.nextSibling !== before) {
              // Focus is saved only when an attached node moves (reading the caret is not free).
              if (!moved && child.isConnected) {
                focus = saveFocus();
                moved = true;
              }
              parent.insertBefore(child, before);
            }
            break;
          }
          case 'rm': {
            var gone = node(e[1]);
            if (gone.parentNode) gone.parentNode.removeChild(gone);
            removed.push(gone);
            break;
          }
          default: throw new Error('unknown edit ' + e[0]);
        }
      } catch (err) {
        console.error('corvelo: edit ' + JSON.stringify(e) + ' failed: ' + err);
      }
    }
    settleSelects(batchSeq);
    touched = null;
    for (var j = 0; j < removed.length; j++) forget(removed[j]);
    if (moved) restoreFocus(focus);
    restoreScrolls(scrolls);
    // A copy: a hook may unregister itself, or another, while they run.
    var hooks = appliedHooks.slice();
    for (var k = 0; k < hooks.length; k++) {
      try { hooks[k](batchSeq); } catch (err) { console.error(err); }
    }
  }

  function runScript(code) {
    try {
      (new Function(code))();
    } catch (err) {
      console.error('corvelo: script failed: ' + err);
    }
  }

  function openChannel(ch, code) {
    closeChannel(ch);
    var entry = { open: true, cleanup: null };
    channels.set(ch, entry);
    var send = function (value) {
      if (!entry.open) return;
      var text = JSON.stringify(value);
      // undefined and functions have no JSON form; send null in their place.
      post({ t: 'ch', ch: ch, msg: text === undefined ? null : JSON.parse(text) });
    };
    try {
      var cleanup = (new Function('send', code))(send);
      if (typeof cleanup === 'function') entry.cleanup = cleanup;
    } catch (err) {
      console.error('corvelo: channel ' + ch + ' failed: ' + err);
    }
  }

  function closeChannel(ch) {
    var entry = channels.get(ch);
    if (!entry) return;
    channels.delete(ch);
    entry.open = false;
    if (entry.cleanup) {
      try { entry.cleanup(); } catch (err) { console.error(err); }
    }
  }

  function recv(message) {
    switch (message.t) {
      case 'batch': applyBatch(message.seq, message.edits); break;
      case 'run': runScript(message.js); break;
      case 'open': openChannel(message.ch, message.js); break;
      case 'close': closeChannel(message.ch); break;
      default: console.error('corvelo: unknown message ' + message.t);
    }
  }

  function hostTarget(target) {
    for (var n = target; n && n !== root; n = n.parentNode) {
      if (n.nodeType === 1) {
        var id = ids.get(n);
        if (id !== undefined && nodes.get(id) === n) return { el: n, id: id };
      }
    }
    return null;
  }

  function sendEvent(type, found) {
    var message = { t: 'ev', seq: ++seq, type: type, id: found.id };
    if (type !== 'click') {
      var value = found.el.value;
      message.value = typeof value === 'string' ? value : '';
      lastSeq.set(found.el, message.seq);
      lastSent.set(found.el, message.value);
      // The host now holds what the user picked.
      if (chosen.has(found.el)) chosen.set(found.el, message.value);
    }
    post(message);
  }

  function listen(type) {
    document.addEventListener(type, function (ev) {
      var found = hostTarget(ev.target);
      if (found) sendEvent(type, found);
    }, true);
  }
  listen('click');
  listen('input');
  listen('change');

  document.addEventListener('compositionstart', function (ev) {
    composing.add(ev.target);
  }, true);
  document.addEventListener('compositionend', function (ev) {
    var el = ev.target;
    composing.delete(el);
    // The composed text may not have been reported by an input event yet.
    var found = hostTarget(el);
    if (found && found.el === el && typeof el.value === 'string' && lastSent.get(el) !== el.value) {
      sendEvent('input', found);
    }
  }, true);

  // The host owns every menu; the page's own context menu stays closed.
  document.addEventListener('contextmenu', function (ev) { ev.preventDefault(); }, true);

  window.__corvelo = {
    recv: recv,
    // Called with the batch's sequence number after each batch is applied (used by
    // measurements of the round trip, and by views that follow what a batch moved). Gives
    // the function that unregisters it, which a view's cleanup calls.
    onApplied: function (fn) {
      appliedHooks.push(fn);
      return function () {
        var at = appliedHooks.indexOf(fn);
        if (at >= 0) appliedHooks.splice(at, 1);
      };
    },
  };
  post({ t: 'ready' });
})();
