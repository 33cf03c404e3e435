/*
 * Checks how web text becomes UTF-8 in two steps: a label as found in a page is turned into an
 * encoding name, and bytes are then decoded by that name. The first table covers labels, the
 * second covers decoding with malformed input and byte-order marks, and the last test joins both
 * steps for a long list of labels. Decoding gives back text even for broken bytes or an unknown
 * name.
 */
#include "platform/text/encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::text::decode_web_text;
using platform::text::web_encoding_for_label;

TEST(WebEncodingLabels, NameTheEncodingBrowsersUse) {
    struct Case { std::string label; std::optional<std::string_view> want; };
    // Case and surrounding blanks do not matter, so " UTF8\t" is found, but the rest must match in
    // full: "utf-8x" gives nothing. Several labels lead to another encoding than they say, such as
    // "Latin1" to windows-1252.
    const std::vector<Case> cases = {
        {"utf-8", "UTF-8"},
        {" UTF8\t", "UTF-8"},
        {"iso-8859-1", "windows-1252"},
        {"Latin1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"utf-16", "UTF-16LE"},
        {"unicodeFFFE", "UTF-16BE"},
        {"gb2312", "GBK"},
        {"ks_c_5601-1987", "EUC-KR"},
        {"iso-2022-kr", "replacement"},
        {"koi8-ru", "KOI8-U"},
        {"x-user-defined", "x-user-defined"},
        {"replacement", std::nullopt},  // a name, not a label
        {"utf-7", std::nullopt},
        {"no-such", std::nullopt},
        {"", std::nullopt},
        {"utf-8x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(web_encoding_for_label(c.label), c.want) << c.label;
}

TEST(WebTextDecoding, FollowsTheEncodingAndTurnsTheMalformedIntoReplacements) {
    // Strings holding NUL bytes are built with an explicit length, since they would otherwise end
    // at the first NUL. Some literals are split so that a following letter such as b is not taken
    // as part of the hex escape before it.
    struct Case { std::string bytes, encoding, want; };
    // The surrogate pair row holds the units D83D and DE00, which join to U+1F600. A lone lead
    // surrogate or an odd last byte becomes one U+FFFD, and the text around it is kept. The
    // "replacement" encoding turns any non-empty input into a single U+FFFD unless a byte-order
    // mark comes first, and an unknown name is read as UTF-8.
    const std::vector<Case> cases = {
        {"caf\xe9 \x80", "windows-1252", "caf\xc3\xa9 \xe2\x82\xac"},
        {"\x81", "windows-1252", "\xc2\x81"},  // mapped to its C1 control, as browsers do
        {std::string("h\0i\0", 4), "UTF-16LE", "hi"},
        {std::string("\0h\0i", 4), "UTF-16BE", "hi"},
        {std::string("\x3d\xd8\x00\xde", 4), "UTF-16LE", "\xf0\x9f\x98\x80"},   // a surrogate pair
        {std::string("\x3d\xd8" "a\0", 4), "UTF-16LE", "\xef\xbf\xbd" "a"},     // a lone lead surrogate
        {std::string("a\0b", 3), "UTF-16LE", "a\xef\xbf\xbd"},  // an odd last byte
        {"a\xff" "b\xe2\x82", "UTF-8", "a\xef\xbf\xbd" "b\xef\xbf\xbd"},
        {"\xa4\xaa", "ISO-8859-16", "\xe2\x82\xac\xc8\x98"},
        {"\xc1\xcf\xc7", "KOI8-R", "\xd0\xb0\xd0\xbe\xd0\xb3"},
        {"\x82\xa0", "Shift_JIS", "\xe3\x81\x82"},
        {"\x81\x30\x81\x30", "GBK", "\xc2\x80"},  // decoded as gb18030
        {"a\x80", "x-user-defined", "a\xef\x9e\x80"},
        {"anything", "replacement", "\xef\xbf\xbd"},
        {"", "replacement", ""},
        {"caf\xc3\xa9", "not a name", "caf\xc3\xa9"},
        // A byte-order mark overrides the encoding and is dropped.
        {"\xef\xbb\xbfok", "UTF-16LE", "ok"},
        {std::string("\xff\xfeo\0k\0", 6), "windows-1252", "ok"},
        {std::string("\xfe\xff\0o\0k", 6), "UTF-8", "ok"},
        {"\xef\xbb\xbfok", "replacement", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_web_text(c.bytes, c.encoding), c.want) << c.encoding << " " << c.bytes;
}

TEST(WebTextDecoding, HasAConverterForEveryEncodingALabelNames) {
    // Every ASCII-compatible encoding reads plain ASCII unchanged: a converter missing from the
    // ICU data would show up here as a replacement character.
    const std::vector<std::string> labels = {
        "ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6", "iso-8859-7",
        "iso-8859-8", "iso-8859-8-i", "iso-8859-10", "iso-8859-13", "iso-8859-14", "iso-8859-15",
        "iso-8859-16", "koi8-r", "koi8-u", "macintosh", "windows-874", "windows-1250", "windows-1251",
        "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257",
        "windows-1258", "x-mac-cyrillic", "gbk", "gb18030", "big5", "euc-jp", "iso-2022-jp", "shift_jis",
        "euc-kr", "x-user-defined", "utf-8"};
    for (const auto& label : labels) {
        auto enc = web_encoding_for_label(label);
        // The name is dereferenced on the next line, so a label without an encoding must end the
        // test here.
        ASSERT_TRUE(enc) << label;
        EXPECT_EQ(decode_web_text("Plain text, 42.", *enc), "Plain text, 42.") << label;
    }
}

}  // namespace
