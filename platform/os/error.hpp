#pragma once
// Operating-system errors as the user reads them: "No such file or directory (os error 2)".
#include <string>
#include <system_error>

namespace platform::os {

// The system's description of the error number, without a line end, then "(os error N)".
std::string os_error_text(int error_number);

// The same for the calling thread's current errno.
std::string last_os_error_text();

// The same for an error code of the system category (as std::filesystem reports them); for a
// code of any other category, which is no errno, its message alone.
std::string os_error_text(const std::error_code& ec);

}  // namespace platform::os
