/*
 * Checks with a table of media types which charset, if any, charset_of reads from a content type.
 */
#include "src/http/body.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Charset, IsTheParameterOfAMediaType) {
    struct Case { std::string type; std::optional<std::string> want; };
    // The first charset with a value wins, so an empty one is passed over. Quotes are removed and
    // escapes undone. A malformed type, or a non-ASCII byte even after a good charset, gives none.
    const std::vector<Case> cases = {
        {"text/html; charset=UTF-16LE", "UTF-16LE"},
        {"text/plain;charset=\"utf-8\"", "utf-8"},
        {"text/plain; CHARSET=latin1", "latin1"},
        {"text/plain; a=1; charset=koi8-r ;b=2", "koi8-r"},
        {"text/plain; charset=first; charset=second", "first"},
        {"text/plain; charset=; charset=second", "second"},
        {"text/plain; charset=\"a\\\"b\"", "a\"b"},
        {"application/json", std::nullopt},
        {"text/plain; charset", std::nullopt},
        {"charset=utf-8", std::nullopt},
        {"text/ plain; charset=utf-8", std::nullopt},
        {"/plain; charset=utf-8", std::nullopt},
        {"text/plain; charset=utf-8; x=\xc3\xa9", std::nullopt},  // not printable ASCII
        {"text/plain;\tcharset=utf-8", "utf-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(corvelo::http::charset_of(c.type), c.want) << c.type;
}

}  // namespace
