// The header stylesheet. Colours come from the page body's --deck-* variables so that the
// body's light class recolours the bar too; every use carries the dark fallback.
#include "appdeck/src/ui/header/header.hpp"

namespace appdeck::ui::header {

// Styles the bar, the toolbar below it, the tabs and the settings window from one sheet. The 44px
// bar height is repeated as the toolbar's sticky offset and inside --deck-header-h, so the three
// must change together; with a toolbar on the page that variable comes to 44 + 38 = 82px. Stacking
// runs from the toolbar (29) over the bar (30) to the settings backdrop (1000), which must stay
// highest to cover both. The window's 48px height allowance is the backdrop's 24px padding, top
// and bottom. The class deck-on marks the chosen button or tab.
const std::string_view HEADER_CSS = R"css(
:root { --deck-header-h: 44px; --deck-toolbar-h: 38px; }
:root:has(.deck-toolbar) { --deck-header-h: calc(44px + var(--deck-toolbar-h)); }
.deck-header {
  display: flex; flex-direction: row; align-items: center; justify-content: flex-end; gap: 14px;
  height: 44px; box-sizing: border-box; padding: 0 10px 0 16px;
  background: var(--deck-bar, #1a1d24); border-bottom: 1px solid var(--deck-line, #2a2f3a);
  color: var(--deck-text, #e6e8ec);
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif; font-size: 13px; line-height: 1;
  flex-shrink: 0; position: sticky; top: 0; z-index: 30; user-select: none; -webkit-user-select: none;
}
.deck-toolbar {
  display: flex; flex-direction: row; align-items: center; gap: 10px;
  height: var(--deck-toolbar-h); padding: 0 10px;
  background: var(--deck-bar, #1a1d24); border-bottom: 1px solid var(--deck-line, #2a2f3a);
  color: var(--deck-text, #e6e8ec);
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif; font-size: 13px; line-height: 1;
  flex-shrink: 0; overflow: hidden; position: sticky; top: 44px; z-index: 29; user-select: none; -webkit-user-select: none;
}
.deck-toolbar .deck-spacer { flex: 1; }
.deck-right { display: flex; flex-direction: row; align-items: center; gap: 4px; flex-shrink: 0; }
.deck-header .deck-btn, .deck-toolbar .deck-btn {
  display: inline-flex; align-items: center; justify-content: center; gap: 5px;
  height: 28px; box-sizing: border-box; padding: 0 10px; margin: 0;
  border: 1px solid transparent; border-radius: 6px; background: transparent; color: var(--deck-text, #e6e8ec);
  font: inherit; font-size: 12.5px; font-weight: 500; white-space: nowrap; text-decoration: none; cursor: pointer;
}
.deck-header .deck-btn:hover, .deck-toolbar .deck-btn:hover {
  background: var(--deck-hover, rgba(255, 255, 255, 0.06)); border-color: var(--deck-line, #2a2f3a);
}
.deck-header .deck-btn:disabled, .deck-toolbar .deck-btn:disabled { opacity: 0.5; cursor: default; }
.deck-header .deck-btn:disabled:hover, .deck-toolbar .deck-btn:disabled:hover { background: transparent; border-color: transparent; }
.deck-header .deck-btn.deck-on, .deck-toolbar .deck-btn.deck-on { color: var(--deck-accent, #6ea8fe); border-color: var(--deck-accent, #6ea8fe); }
.deck-header .deck-icon, .deck-toolbar .deck-icon { width: 30px; padding: 0; }
.deck-header .deck-icon svg, .deck-toolbar .deck-icon svg {
  width: 16px; height: 16px; fill: none; stroke: currentColor; stroke-width: 1.75; stroke-linecap: round; stroke-linejoin: round;
}
.deck-tabs { display: flex; flex-direction: row; gap: 2px; }
.deck-tab {
  display: inline-flex; align-items: center; gap: 6px; height: 28px; padding: 0 11px; border: none; border-radius: 6px;
  background: transparent; color: var(--deck-muted, #8a909c); font: inherit; font-size: 12.5px; font-weight: 500;
  cursor: pointer; white-space: nowrap;
}
.deck-tab:hover { color: var(--deck-text, #e6e8ec); background: var(--deck-hover, rgba(255, 255, 255, 0.06)); }
.deck-tab.deck-on {
  color: var(--deck-text, #e6e8ec); background: var(--deck-hover, rgba(255, 255, 255, 0.06));
  box-shadow: inset 0 -2px 0 var(--deck-accent, #6ea8fe);
}
.deck-detail { font-size: 11.5px; color: var(--deck-muted, #8a909c); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; min-width: 0; }
.deck-header .deck-model, .deck-toolbar .deck-model { gap: 0; }
.deck-header .deck-flag, .deck-toolbar .deck-flag { width: 18px; height: 12px; border-radius: 2px; flex-shrink: 0; }
.deck-set-backdrop {
  position: fixed; inset: 0; z-index: 1000; display: flex; align-items: center; justify-content: center;
  padding: 24px; background: rgba(0, 0, 0, 0.5);
}
.deck-set-window {
  outline: none; width: 100%; max-width: 480px; max-height: calc(100vh - 48px); overflow-y: auto; box-sizing: border-box;
  padding: 16px 18px 18px; background: var(--deck-bar, #1a1d24); color: var(--deck-text, #e6e8ec);
  border: 1px solid var(--deck-line, #2a2f3a); border-radius: 12px; box-shadow: 0 16px 48px rgba(0, 0, 0, 0.4);
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", system-ui, sans-serif; font-size: 13.5px; line-height: 1.5;
}
.deck-set-head { display: flex; align-items: center; justify-content: space-between; margin-bottom: 8px; }
.deck-set-head h2 { margin: 0; font-size: 17px; font-weight: 700; }
.deck-set-close {
  padding: 0 4px; margin: 0; border: none; background: transparent; color: var(--deck-muted, #8a909c);
  font-size: 22px; line-height: 1; cursor: pointer;
}
.deck-set-close:hover { color: var(--deck-text, #e6e8ec); }
.deck-set-general { display: flex; flex-direction: column; gap: 10px; padding: 8px 0; }
.deck-set-row { display: flex; align-items: center; justify-content: space-between; gap: 12px; }
.deck-set-label { font-weight: 500; }
.deck-set-muted { color: var(--deck-muted, #8a909c); font-size: 12.5px; font-variant-numeric: tabular-nums; }
.deck-set-seg { display: inline-flex; border: 1px solid var(--deck-line, #2a2f3a); border-radius: 6px; overflow: hidden; }
.deck-set-seg button {
  height: 28px; padding: 0 12px; margin: 0; border: none; background: transparent; color: var(--deck-muted, #8a909c);
  font: inherit; font-size: 12.5px; cursor: pointer;
}
.deck-set-seg button:disabled { opacity: 0.45; cursor: default; }
.deck-set-seg button.deck-on { background: var(--deck-hover, rgba(255, 255, 255, 0.06)); color: var(--deck-text, #e6e8ec); }
.deck-set-actions { display: flex; flex-wrap: wrap; gap: 8px; padding: 8px 0; }
.deck-set-btn {
  display: inline-flex; align-items: center; justify-content: center; gap: 6px; height: 30px; padding: 0 12px; margin: 0;
  border: 1px solid var(--deck-line, #2a2f3a); border-radius: 6px; background: transparent; color: var(--deck-text, #e6e8ec);
  font: inherit; font-size: 12.5px; font-weight: 500; white-space: nowrap; cursor: pointer;
}
.deck-set-btn:hover { background: var(--deck-hover, rgba(255, 255, 255, 0.06)); }
.deck-set-btn:disabled { opacity: 0.5; cursor: default; }
.deck-set-btn.deck-on { color: var(--deck-accent, #6ea8fe); border-color: var(--deck-accent, #6ea8fe); }
)css";

}  // namespace appdeck::ui::header
