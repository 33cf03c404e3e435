#pragma once
// The text of cockpit.json. The printer's bytes depend on the document alone, so both
// processes print equal documents identically and storage can tell another process's write by
// comparing bytes. The reader is strict and rejects the whole text at the first fault.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/reader.hpp"
#include "src/model/cockpit.hpp"

namespace corvelo::model {

// The document, two-space indented, line feeds only, no final line end.
std::string cockpit_to_json(const Cockpit& c);

// The document, or the reader's message.
std::expected<Cockpit, std::string> cockpit_from_json(std::string_view bytes);

// The steps of the two walks, for callers that print or read a part on its own.
void serialize_table_entry(std::string& out, std::string_view key, const std::vector<Row>& rows);
void serialize_post_log(std::string& out, const PostLog& posts);
platform::json::Status deserialize_rows(platform::json::Reader& r, std::vector<Row>& rows);
platform::json::Status deserialize_row(platform::json::Reader& r, Row& row);
platform::json::Status deserialize_post_log(platform::json::Reader& r, PostLog& posts);

}  // namespace corvelo::model
