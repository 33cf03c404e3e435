#pragma once
// The application stylesheet: the dark and light colours, the colours handed to the shared
// layer's components, the base type, and the rules of every class the workspace views use.
// The views pick classes; this decides what shows. The window's width moves the sidebar and
// the editor (1000 px, 700 px); the page column's width, measured as the size container
// "page", decides between grid and cards (680 px, 480 px) and how rows wrap (680 px, 420 px).
#include <string_view>

namespace corvelo::main {

inline constexpr std::string_view APP_CSS = R"css(
:root {
  color-scheme: dark;
  --bg0: #100d1c;
  --bg1: #181429;
  --bg2: #231d3b;
  --bg3: #1e1934;
  --border: #3a3060;
  --border2: #231d3b;
  --text1: #e6e0f7;
  --text2: #a99fd0;
  --text3: #9084bd;
  --accent: #a78bfa;
  --accent-bg: #6d4fd6;
  --green: #4ac98a;
  --green-bg: #1f9d61;
  --red: #ff6b6b;
  --red-bg: #c93a3a;
  --blue: #4fa3ff;
  --yellow: #e0b342;
  --mono: 'SF Mono', 'Menlo', 'Monaco', 'Cascadia Code', 'Fira Code', 'Consolas', monospace;
}
body.light {
  color-scheme: light;
  --bg0: #f7f5fd;
  --bg1: #edeaf9;
  --bg2: #e1dcf4;
  --bg3: #d6d0ee;
  --border: #c6bde6;
  --border2: #e1dcf4;
  --text1: #271f4a;
  --text2: #4b4177;
  --text3: #5f5588;
  --accent: #5b3fc4;
  --accent-bg: #5b3fc4;
  --green: #1a7f4b;
  --green-bg: #177243;
  --red: #c93a3a;
  --red-bg: #b23131;
  --blue: #1e5fb8;
  --yellow: #8a6210;
}
body {
  --deck-bar: var(--bg1);
  --deck-line: var(--border);
  --deck-hover: var(--bg2);
  --deck-text: var(--text1);
  --deck-muted: var(--text3);
  --deck-accent: var(--accent);
}

/* ---- base ---- */
*, *::before, *::after { box-sizing: border-box; margin: 0; padding: 0; }
html, body { height: 100%; }
body {
  font-family: var(--mono);
  font-size: 13px;
  line-height: 1.45;
  background: var(--bg0);
  color: var(--text1);
  height: 100vh;
  overflow: hidden;
  -webkit-font-smoothing: antialiased;
}
button, input, textarea, select { font-family: var(--mono); font-size: inherit; color: inherit; }
button { cursor: pointer; }
button:disabled { cursor: default; }
input, textarea, select {
  background: var(--bg0);
  color: var(--text1);
  border: 1px solid var(--border);
  border-radius: 7px;
  padding: 6px 9px;
  outline: none;
  min-width: 0;
}
input:focus, textarea:focus, select:focus { border-color: var(--accent); }
input::placeholder, textarea::placeholder { color: var(--text3); opacity: 1; }

/* ---- buttons ---- */
.btn {
  display: inline-flex;
  align-items: center;
  justify-content: center;
  gap: 6px;
  font-size: 12px;
  line-height: 1.3;
  padding: 6px 12px;
  border-radius: 7px;
  background: var(--bg2);
  border: 1px solid var(--border);
  color: var(--text1);
  white-space: nowrap;
  transition: background 0.12s, border-color 0.12s;
}
.btn:hover:not(:disabled) { background: var(--bg3); border-color: var(--accent); }
.btn:disabled { opacity: 0.5; }
.btn-primary { background: var(--accent-bg); border-color: var(--accent-bg); color: #fff; }
.btn-primary:hover:not(:disabled) { background: var(--accent); border-color: var(--accent); color: #fff; }
.btn-small { font-size: 11px; padding: 4px 9px; }
.btn-danger { background: transparent; color: var(--red); border-color: var(--red); }
.btn-danger:hover:not(:disabled) { background: var(--red-bg); border-color: var(--red-bg); color: #fff; }

/* ---- window frame ---- */
/* The page's roots stack in one column the height of the window: the header, a storage
   problem's line when there is one, then the workspace, which gives up that line's height. */
#app { display: flex; flex-direction: column; height: 100vh; }
.body {
  position: relative;
  display: flex;
  flex: 1 1 auto;
  min-height: 0;
  height: calc(100vh - var(--deck-header-h, 0px));
  overflow: hidden;
}
.storage-problem {
  flex-shrink: 0;
  padding: 8px 18px;
  background: color-mix(in srgb, var(--red) 14%, var(--bg0));
  border-bottom: 1px solid color-mix(in srgb, var(--red) 40%, transparent);
  color: var(--red);
  font-size: 12px;
  overflow-wrap: anywhere;
}
.storage-moved { display: flex; align-items: center; gap: 12px; }
.storage-problem-text { flex: 1; min-width: 0; }
.storage-problem-close {
  flex-shrink: 0;
  padding: 0 4px;
  margin: 0;
  border: 0;
  background: transparent;
  color: inherit;
  font-size: 18px;
  line-height: 1;
  opacity: 0.7;
  cursor: pointer;
}
.storage-problem-close:hover { opacity: 1; }

.sidebar {
  width: 292px;
  flex-shrink: 0;
  display: flex;
  flex-direction: column;
  min-height: 0;
  background: var(--bg1);
  border-right: 1px solid var(--border);
}
.sidebar-head { padding: 16px 18px 8px; }
.sidebar-title {
  font-size: 10.5px;
  font-weight: 700;
  letter-spacing: 0.08em;
  text-transform: uppercase;
  color: var(--text3);
}
.sidebar-section { margin-top: 8px; padding-top: 10px; }
.sidebar-list { flex: 1; min-height: 0; overflow-y: auto; padding: 0 8px 8px 0; }
.sidebar-row {
  position: relative;
  display: flex;
  align-items: center;
  gap: 10px;
  width: 100%;
  text-align: left;
  padding: 9px 10px 9px 15px;
  background: transparent;
  border: 0;
  border-left: 3px solid transparent;
  border-radius: 0 8px 8px 0;
  color: var(--text1);
  transition: background 0.12s;
}
.sidebar-row:hover, .sidebar-row-on { background: var(--bg2); }
.sidebar-row-on { border-left-color: var(--accent); }
.sidebar-row-on .step-num { background: var(--accent); border-color: var(--accent); color: var(--bg0); }
.sidebar-main { flex: 1; min-width: 0; }
.sidebar-label, .sidebar-sub { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.sidebar-label { font-size: 12.5px; font-weight: 600; }
.sidebar-sub { font-size: 11px; color: var(--text3); }
.sidebar-count {
  flex-shrink: 0;
  min-width: 26px;
  padding: 1px 7px;
  border-radius: 999px;
  border: 1px solid var(--border);
  background: var(--bg3);
  color: var(--text2);
  font-size: 11px;
  text-align: center;
  font-variant-numeric: tabular-nums;
}
.sidebar-count-late { color: var(--red); border-color: var(--red); }
.sidebar-foot {
  padding: 10px 18px 12px;
  border-top: 1px solid var(--border2);
  font-size: 11px;
  color: var(--text3);
}

.step-num {
  display: inline-flex;
  align-items: center;
  justify-content: center;
  flex-shrink: 0;
  width: 22px;
  height: 22px;
  border-radius: 50%;
  border: 1px solid var(--border);
  background: var(--bg0);
  color: var(--text2);
  font-size: 11px;
  font-weight: 700;
  line-height: 1;
  transition: background 0.12s, border-color 0.12s, color 0.12s;
}

.main-col {
  flex: 1;
  min-width: 0;
  min-height: 0;
  display: flex;
  flex-direction: column;
  container: page / inline-size;
}
.col-head {
  display: flex;
  align-items: center;
  gap: 10px;
  padding: 14px 18px;
  border-bottom: 1px solid var(--border);
}
.col-head-main { flex: 1; min-width: 0; }
.col-head > button, .col-head > .btn { flex-shrink: 0; }
.col-title, .col-sub { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.col-title { font-size: 14px; font-weight: 700; }
.col-sub { font-size: 11px; color: var(--text3); }
.search { flex: 0 1 200px; width: 200px; min-width: 90px; font-size: 12px; }

.notice {
  display: flex;
  align-items: flex-start;
  gap: 10px;
  margin: 10px 18px 0;
  padding: 8px 10px 8px 12px;
  background: var(--bg1);
  border-left: 3px solid var(--accent);
  border-radius: 0 7px 7px 0;
  font-size: 12px;
  color: var(--text2);
  overflow-wrap: anywhere;
  word-break: break-word;
}
.notice > span { flex: 1; min-width: 0; }
.notice-close, .detail-close {
  flex-shrink: 0;
  background: none;
  border: 0;
  padding: 0 4px;
  font-size: 16px;
  line-height: 1;
  color: var(--text3);
}
.notice-close:hover, .detail-close:hover { color: var(--text1); }

.filters {
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 6px;
  padding: 10px 18px;
}
.filters-label { font-size: 10.5px; text-transform: uppercase; letter-spacing: 0.06em; color: var(--text3); margin-right: 4px; }
.filters-tools { display: flex; flex-wrap: wrap; align-items: center; gap: 6px; margin-left: auto; }
.filters-shown { font-size: 11px; color: var(--text3); font-variant-numeric: tabular-nums; }
.chip {
  display: inline-flex;
  align-items: center;
  gap: 6px;
  padding: 3px 10px;
  border-radius: 999px;
  border: 1px solid var(--border);
  background: var(--bg1);
  color: var(--text2);
  font-size: 11px;
  white-space: nowrap;
}
.chip:hover { background: var(--bg2); }
.chip-on { border-color: var(--accent); background: var(--bg2); color: var(--text1); }
.chip-count { font-size: 10px; color: var(--text3); font-variant-numeric: tabular-nums; }

/* ---- grid ---- */
.grid-scroll { flex: 1; min-height: 0; overflow: auto; }
.grid {
  table-layout: fixed;
  width: 100%;
  min-width: var(--grid-min, 960px);
  border-collapse: separate;
  border-spacing: 0;
}
.grid th {
  position: sticky;
  top: 0;
  z-index: 2;
  padding: 8px 10px;
  background: var(--bg1);
  border-bottom: 1px solid var(--border);
  text-align: left;
  font-size: 10px;
  font-weight: 600;
  letter-spacing: 0.06em;
  text-transform: uppercase;
  color: var(--text3);
  white-space: nowrap;
  overflow: hidden;
  text-overflow: ellipsis;
  cursor: pointer;
  user-select: none;
}
.grid th:hover { color: var(--text1); }
/* A label too long for its column is cut before the sort mark, never the mark itself. */
.th-label { display: inline-block; max-width: 100%; overflow: hidden; text-overflow: ellipsis; vertical-align: top; }
.th-label-marked { max-width: calc(100% - 13px); }
.sort-mark { display: inline-block; width: 8px; margin-left: 5px; font-size: 8px; color: var(--accent); vertical-align: 1px; }
.w-narrow { width: 116px; }
.w-medium { width: 168px; }
.grid td {
  padding: 8px 10px;
  border-bottom: 1px solid var(--border2);
  vertical-align: top;
  font-size: 12px;
  color: var(--text2);
  overflow: hidden;
  overflow-wrap: anywhere;
  background: var(--bg0);
}
.grid td:not(.col-extra):not(.w-narrow):not(.w-medium) { color: var(--text1); }
.col-freeze { position: sticky; left: 0; z-index: 1; border-right: 1px solid var(--border2); }
.grid th.col-freeze { z-index: 3; }
.row { cursor: pointer; }
.row:hover td { background: var(--bg1); }
.row-on td, .row-on:hover td { background: var(--bg2); }
.row-on td:first-child { box-shadow: inset 3px 0 0 var(--accent); }
.clamp {
  display: -webkit-box;
  -webkit-box-orient: vertical;
  -webkit-line-clamp: 3;
  overflow: hidden;
  white-space: pre-wrap;
  overflow-wrap: anywhere;
}
.row-open {
  display: block;
  width: 100%;
  padding: 0;
  background: none;
  border: 0;
  border-radius: 3px;
  font-size: inherit;
  text-align: left;
  color: inherit;
}
.row-open:focus { outline: 2px solid var(--accent); outline-offset: 2px; }
.cell-date { font-variant-numeric: tabular-nums; white-space: nowrap; }
.cell-empty { color: var(--text3); font-style: italic; }
.grid-compact { min-width: 0; }
.grid-compact .col-extra { display: none; }
/* A spacer row stands for lines that are not drawn. Its one cell spans every column, also the
   hidden ones; as a block it makes no columns of its own. */
.grid .lines-spacer > td { display: block; }

/* ---- cards ---- */
.cards { display: none; flex-direction: column; padding: 4px 14px 18px; }
.card + .card { margin-top: 8px; }
@container page (max-width: 680px) {
  .grid-scroll:not(.grid-beside) .grid { display: none; }
  .grid-scroll:not(.grid-beside) .cards { display: flex; }
}
@container page (max-width: 480px) {
  .grid-scroll .grid { display: none; }
  .grid-scroll .cards { display: flex; }
}
.card {
  display: flex;
  flex-direction: column;
  gap: 5px;
  width: 100%;
  padding: 10px 12px;
  text-align: left;
  background: var(--bg1);
  border: 1px solid var(--border2);
  border-left: 3px solid var(--border);
  border-radius: 0 9px 9px 0;
  color: var(--text1);
}
.card:hover { background: var(--bg2); }
.card-on { border-left-color: var(--accent); background: var(--bg2); }
.card-title { display: block; font-size: 13px; font-weight: 700; color: var(--text1); }
.card-title.cell-empty { font-weight: 400; color: var(--text3); }
.card-line { display: block; font-size: 12px; color: var(--text2); }
.card-label {
  display: block;
  font-size: 9.5px;
  letter-spacing: 0.06em;
  text-transform: uppercase;
  color: var(--text3);
}
.card-meta { display: flex; flex-wrap: wrap; align-items: center; gap: 6px 10px; font-size: 11px; color: var(--text3); }

/* ---- pills and empty pages ---- */
.pill {
  display: inline-block;
  max-width: 100%;
  padding: 1px 8px;
  border-radius: 999px;
  border: 1px solid color-mix(in srgb, var(--tone) 40%, transparent);
  background: color-mix(in srgb, var(--tone) 14%, transparent);
  color: var(--tone);
  font-size: 10px;
  font-weight: 600;
  letter-spacing: 0.04em;
  text-transform: uppercase;
  white-space: nowrap;
  overflow: hidden;
  text-overflow: ellipsis;
  vertical-align: middle;
  --tone: var(--text2);
}
.pill-soft { --tone: var(--blue); }
.pill-good { --tone: var(--green); }
.pill-warn { --tone: var(--yellow); }
.pill-bad { --tone: var(--red); }
.placeholder {
  flex: 1;
  display: flex;
  flex-direction: column;
  align-items: center;
  justify-content: center;
  gap: 8px;
  padding: 40px 24px;
  text-align: center;
}
.placeholder-title { font-size: 15px; font-weight: 700; }
.placeholder-sub { max-width: 400px; font-size: 12px; color: var(--text3); }
.placeholder .btn { margin-top: 6px; }

/* ---- editor ---- */
.detail-col {
  width: 420px;
  flex-shrink: 0;
  display: flex;
  flex-direction: column;
  min-height: 0;
  background: var(--bg1);
  border-left: 1px solid var(--border);
}
.detail-backdrop { display: none; }
.detail-body { flex: 1; min-height: 0; overflow-y: auto; padding: 14px 18px 18px; display: flex; flex-direction: column; gap: 14px; }
.detail-actions {
  display: flex;
  align-items: center;
  gap: 8px;
  padding: 12px 18px;
  border-top: 1px solid var(--border);
}
.detail-gap { flex: 1; }
.detail-ask { flex: 1; font-size: 12px; color: var(--red); }
.field { display: flex; flex-direction: column; gap: 6px; min-width: 0; }
.field > span:first-child {
  font-size: 10.5px;
  font-weight: 600;
  letter-spacing: 0.06em;
  text-transform: uppercase;
  color: var(--text3);
}
.field input, .field textarea, .field select { width: 100%; font-size: 12px; }
.field textarea {
  min-height: 68px;
  resize: vertical;
  field-sizing: content;
  line-height: 1.45;
}
.field-short input { width: 170px; }
.field-row { display: flex; flex-wrap: wrap; align-items: center; gap: 8px; }
.field-row > input, .field-row > select { flex: 0 1 auto; }
.field-row > select { flex: 1; }
.field-short .field-row > input { width: 170px; }
.field-hint { font-size: 11px; color: var(--text3); }
.choices { display: flex; flex-wrap: wrap; gap: 6px; }
.choice {
  padding: 4px 11px;
  border-radius: 999px;
  border: 1px solid var(--border);
  background: var(--bg0);
  color: var(--text2);
  font-size: 11.5px;
  --tone: var(--text1);
}
.choice:hover { border-color: var(--text3); color: var(--text1); }
.choice-on {
  font-weight: 700;
  color: var(--tone);
  border-color: var(--tone);
  background: color-mix(in srgb, var(--tone) 16%, transparent);
}
.choice-on:hover { color: var(--tone); border-color: var(--tone); }
.choice-neutral { --tone: var(--text1); }
.choice-soft { --tone: var(--blue); }
.choice-good { --tone: var(--green); }
.choice-warn { --tone: var(--yellow); }
.choice-bad { --tone: var(--red); }
.history { display: flex; flex-direction: column; border: 1px solid var(--border); border-radius: 9px; overflow: hidden; }
.history-row {
  display: flex;
  align-items: flex-start;
  gap: 10px;
  width: 100%;
  padding: 8px 10px;
  background: var(--bg0);
  border: 0;
  border-top: 1px solid var(--border2);
  text-align: left;
  color: var(--text1);
}
.history-row:first-child { border-top: 0; }
.history-row:hover { background: var(--bg2); }
.history-date { flex: 0 0 92px; font-size: 11px; color: var(--text3); font-variant-numeric: tabular-nums; white-space: nowrap; }
.history-main { flex: 1; min-width: 0; display: flex; flex-direction: column; gap: 2px; }
.history-title { font-size: 12px; font-weight: 600; overflow-wrap: anywhere; }
.history-sub { font-size: 11px; color: var(--text3); overflow-wrap: anywhere; }
.history-media { display: flex; flex-wrap: wrap; align-items: center; gap: 6px; }
.history-empty { font-size: 12px; color: var(--text3); font-style: italic; }
.history-add { align-self: flex-start; }
.media-linked { margin-top: 2px; }

/* ---- guide ---- */
.guide {
  flex: 1;
  min-width: 0;
  overflow-y: auto;
  display: flex;
  justify-content: center;
  align-items: flex-start;
  padding: 36px 24px 48px;
}
.guide-card { width: 100%; max-width: 620px; display: flex; flex-direction: column; }
.guide-card h1 { font-size: 28px; font-weight: 700; line-height: 1.2; color: var(--accent); }
.guide-card .subtitle { margin-top: 6px; font-size: 13px; color: var(--text2); }
.guide-text { margin-top: 16px; font-size: 12.5px; line-height: 1.6; color: var(--text2); }
.guide-hint {
  margin: 24px 0 10px;
  font-size: 10.5px;
  font-weight: 700;
  letter-spacing: 0.08em;
  text-transform: uppercase;
  color: var(--text3);
}
.recap { display: grid; grid-template-columns: repeat(3, minmax(0, 1fr)); gap: 8px; }
.recap-pipeline { grid-auto-rows: 1fr; }
.recap-tile {
  display: flex;
  flex-direction: column;
  align-items: flex-start;
  gap: 2px;
  min-width: 0;
  padding: 10px 12px;
  background: var(--bg1);
  border: 1px solid var(--border2);
  border-left: 3px solid var(--tone);
  border-radius: 0 9px 9px 0;
  text-align: left;
  color: var(--text1);
  transition: background 0.12s;
  --tone: var(--text2);
}
.recap-tile:hover { background: var(--bg2); }
.recap-count { font-size: 26px; font-weight: 700; line-height: 1.1; color: var(--tone); font-variant-numeric: tabular-nums; }
.recap-label { max-width: 100%; font-size: 11.5px; color: var(--text2); white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.recap-neutral { --tone: var(--text2); }
.recap-soft { --tone: var(--blue); }
.recap-good { --tone: var(--green); }
.recap-warn { --tone: var(--yellow); }
.recap-bad { --tone: var(--red); }
.guide-due {
  display: flex;
  align-items: center;
  gap: 10px;
  width: 100%;
  margin-top: 14px;
  padding: 11px 14px;
  background: var(--bg1);
  border: 1px solid var(--border2);
  border-left: 3px solid var(--accent);
  border-radius: 0 9px 9px 0;
  text-align: left;
  font-size: 12.5px;
  color: var(--text1);
}
.guide-due:hover { background: var(--bg2); }
.guide-due-late { border-left-color: var(--red); }
.guide-due .step-open { margin-left: auto; }
.steps { border: 1px solid var(--border); border-radius: 12px; overflow: hidden; }
.step-row {
  display: flex;
  align-items: center;
  gap: 12px;
  width: 100%;
  padding: 12px 14px;
  background: var(--bg1);
  border: 0;
  border-top: 1px solid var(--border2);
  text-align: left;
  color: var(--text1);
  transition: background 0.12s;
}
.step-row:first-child { border-top: 0; }
.step-row:hover { background: var(--bg2); }
.step-row:hover .step-num { background: var(--accent); border-color: var(--accent); color: var(--bg0); }
.step-main { flex: 1; min-width: 0; }
.step-label { font-size: 12.5px; font-weight: 600; }
.step-sub { font-size: 11px; color: var(--text3); }
.step-open { flex-shrink: 0; font-size: 11px; color: var(--accent); white-space: nowrap; }
.guide-reassure { margin-top: 22px; font-size: 12.5px; color: var(--text2); }
.guide-note { margin-top: 10px; font-size: 11px; line-height: 1.55; color: var(--text3); }

/* ---- follow-ups ---- */
.followups { padding: 14px 18px 24px; }
.followup-group + .followup-group { margin-top: 20px; }
.followup-head {
  display: flex;
  align-items: center;
  gap: 8px;
  margin-bottom: 8px;
  font-size: 11px;
  font-weight: 700;
  letter-spacing: 0.08em;
  text-transform: uppercase;
  color: var(--text3);
}
.followup-bad { color: var(--red); }
.followup-warn { color: var(--yellow); }
.followup {
  display: flex;
  align-items: center;
  gap: 10px;
  padding: 8px 10px;
  margin-bottom: 6px;
  background: var(--bg1);
  border: 1px solid var(--border2);
  border-radius: 8px;
}
.followup > .pill { flex-shrink: 0; }
.followup-main {
  flex: 1;
  min-width: 0;
  display: flex;
  flex-direction: column;
  gap: 2px;
  padding: 0;
  background: none;
  border: 0;
  text-align: left;
  color: var(--text1);
}
.followup-title { font-size: 13px; font-weight: 700; overflow-wrap: anywhere; }
.followup-main:hover .followup-title { color: var(--accent); }
.followup-kind {
  margin-right: 8px;
  font-size: 9.5px;
  font-weight: 600;
  letter-spacing: 0.08em;
  text-transform: uppercase;
  color: var(--text3);
}
.followup-with { font-weight: 400; color: var(--text2); }
.followup-what { font-size: 11.5px; color: var(--text3); overflow-wrap: anywhere; }
.followup > .btn { flex-shrink: 0; }
@container page (max-width: 680px) {
  .followup { flex-wrap: wrap; }
  .followup-main { flex: 1 1 calc(100% - 120px); }
  .followup > .pill + .followup-main + .btn { margin-left: auto; }
}
@container page (max-width: 420px) {
  .col-head { flex-wrap: wrap; }
  .col-head-main { flex: 1 1 100%; }
  .search { flex: 1 1 auto; width: auto; }
}

/* ---- narrow windows ---- */
@media (max-width: 1000px) {
  .sidebar { width: 220px; }
  .detail-col {
    position: absolute;
    top: 0;
    right: 0;
    bottom: 0;
    z-index: 20;
    width: min(420px, 100%);
    box-shadow: -12px 0 32px rgba(0, 0, 0, 0.35);
  }
  .detail-backdrop {
    display: block;
    position: absolute;
    inset: 0;
    z-index: 19;
    background: rgba(8, 6, 16, 0.45);
  }
  body.light .detail-backdrop { background: rgba(39, 31, 74, 0.25); }
  .grid-compact { min-width: var(--grid-min, 960px); }
  .grid-compact .col-extra { display: table-cell; }
  @container page (max-width: 680px) {
    .grid-scroll.grid-beside .grid { display: none; }
    .grid-scroll.grid-beside .cards { display: flex; }
  }
}
@media (max-width: 700px) {
  .sidebar { width: 58px; }
  .sidebar-head, .sidebar-foot, .sidebar-main { display: none; }
  .sidebar-head.sidebar-section {
    display: block;
    height: 0;
    margin: 8px 10px;
    padding: 0;
    border-top: 1px solid var(--border);
  }
  .sidebar-head.sidebar-section .sidebar-title { display: none; }
  .sidebar-list { padding: 8px 0; }
  .sidebar-row { justify-content: center; padding: 9px 0; border-radius: 0; }
  .sidebar-count {
    position: absolute;
    top: 2px;
    right: 3px;
    min-width: 0;
    padding: 0 4px;
    font-size: 9px;
    line-height: 1.4;
  }
  .detail-col { width: 100%; }
}
)css";

}  // namespace corvelo::main
