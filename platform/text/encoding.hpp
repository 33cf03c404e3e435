#pragma once
// Text in the encodings of the web: the labels and the decoding that browsers use for a
// response body. ICU's converters do the decoding; the label table is ours, because ICU's
// aliases are not the web's (ICU reads "iso-8859-1" as Latin-1, browsers as windows-1252).
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// The encoding a label names, as its canonical name ("windows-1252" for " Latin1 "): leading
// and trailing ASCII white space is dropped and letter case ignored. None for a label the web
// does not know.
std::optional<std::string_view> web_encoding_for_label(std::string_view label);

// Decodes bytes to UTF-8 as a browser decodes a body: a byte-order mark at the start (UTF-8,
// UTF-16LE, UTF-16BE) overrides the encoding and is dropped; anything malformed becomes U+FFFD.
// `encoding` is a canonical name from web_encoding_for_label; any other text means UTF-8.
// Never fails.
std::string decode_web_text(std::string_view bytes, std::string_view encoding);

}  // namespace platform::text
