#pragma once
// The proxy the desktop names for an address (GNOME's settings, libproxy, a PAC file), through
// GIO's proxy resolver. GIO is opened on the first lookup only, like libcurl.
#include <optional>
#include <string>

namespace corvelo::http {

// The proxy address to use for `url`, in the form libcurl takes ("http://host:port",
// "socks5://host:port"); none when the desktop says to connect directly, names no proxy or
// cannot be asked. Blocks while the resolver runs (a PAC script may be fetched).
std::optional<std::string> desktop_proxy_for(const std::string& url);

}  // namespace corvelo::http
