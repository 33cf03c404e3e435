// A module built like the window module: the window host linked into a shared object that a
// program opens with dlopen.
#include "platform/gtk/gtk_host.hpp"
#include "platform/gtk/page.hpp"

extern "C" __attribute__((visibility("default"))) long module_probe() {
    // Touch the parts a window needs without opening one: the embedded runtime and a host
    // type from each library the module carries.
    platform::gtk::GlibExecutor executor;
    int ran = 0;
    executor.post([&] { ++ran; });
    return static_cast<long>(platform::gtk::page_html("").size()) + ran;
}
