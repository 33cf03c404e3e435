#pragma once
// Everything a view needs: nodes and their props, signals, hooks, the page's scripts, and the
// run time's tasks, timers and blocking jobs.
//
//   #include "platform/webui/webui.hpp"
//   using namespace platform::webui;

#include "platform/runtime/task.hpp"
#include "platform/runtime/blocking.hpp"
#include "platform/webui/node.hpp"
#include "platform/webui/session.hpp"
#include "platform/webui/signal.hpp"
