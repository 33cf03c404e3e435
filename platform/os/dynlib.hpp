#pragma once
// Libraries opened on first use (libcurl, the image libraries) rather than linked, so that the
// assistant mode's start loads none of them.
#include <dlfcn.h>

namespace platform::os {

// Looks a function up in a library opened with dlopen; false when it is not there.
template <typename F>
bool load_symbol(void* lib, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    return out != nullptr;
}

}  // namespace platform::os
