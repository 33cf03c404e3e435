#pragma once
// The maker's web server: the apps pages, the contact page, notices and updates all live there,
// so every address of it is built from the one site constant.
#include <algorithm>
#include <array>
#include <string_view>

namespace appdeck::app {

inline constexpr std::string_view kMakerSite = "https://velmora.app";

// The texts joined at compile time: join<A, B>::value is A followed by B.
template <const std::string_view&... Parts>
struct join {
    static constexpr auto chars = [] {
        std::array<char, (Parts.size() + ... + 0)> out{};
        std::size_t at = 0;
        ((std::copy(Parts.begin(), Parts.end(), out.begin() + at), at += Parts.size()), ...);
        return out;
    }();
    static constexpr std::string_view value{chars.data(), chars.size()};
};

}  // namespace appdeck::app
