#pragma once
// A private Xvfb display for tests that open windows; started once per test process.
#include <string>

namespace testsupport {

// Starts Xvfb on a free display number and points DISPLAY at it. Returns false (and leaves
// DISPLAY alone) when Xvfb cannot be started.
bool start_private_display();

}  // namespace testsupport
