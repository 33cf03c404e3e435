#pragma once
// What happens before the window mode's process ends, whichever way it ends (the window closed,
// or an install handed over): an install still downloading is abandoned, its curl ended and its
// download folder removed, and the saves still on their way are written. Nothing else is
// waited for; the caller then exits at once.
namespace corvelo::main {

void before_window_exit();

}  // namespace corvelo::main
