// parse_item: one item file, read on the shared strict-record layer.
#include <array>

#include "appdeck/src/library/item.hpp"
#include "platform/json/reader.hpp"

namespace appdeck::library {

namespace {

using platform::json::Kind;
using platform::json::Reader;
using platform::json::Status;

// Reads a string and maps it through from_json. The kind is checked first so that the message can
// name the field through `what`, and `out` changes only when the name is known, so a failed read
// leaves the earlier value.
template <class E>
Status read_enum(Reader& r, E& out, std::optional<E> (*from_json)(std::string_view), std::string_view what) {
    if (r.peek() != Kind::String) return std::unexpected(std::string(what) + " must be a string");
    std::string name;
    if (auto st = r.read_string(name); !st) return st;
    auto v = from_json(name);
    if (!v) return std::unexpected("unknown " + std::string(what) + " `" + name + "`");
    out = *v;
    return {};
}

Status read_text(Reader& r, std::string& out) {
    if (r.peek() != Kind::String) return std::unexpected("expected a string");
    return r.read_string(out);
}

// Null and a string are both accepted: null clears the value, while an empty string is kept as a
// present, empty text.
Status read_optional_text(Reader& r, std::optional<std::string>& out) {
    if (r.peek() == Kind::Null) {
        out.reset();
        return r.read_null();
    }
    std::string s;
    if (auto st = read_text(r, s); !st) return st;
    out = std::move(s);
    return {};
}

// Appends to `out` without clearing it, so the caller passes an empty vector. The first element
// that is not a string ends the read with its error.
Status read_texts(Reader& r, std::vector<std::string>& out) {
    if (r.peek() != Kind::Array) return std::unexpected("expected an array");
    return r.read_array([&](Reader& r) -> Status {
        std::string s;
        if (auto st = read_text(r, s); !st) return st;
        out.push_back(std::move(s));
        return {};
    });
}

// The callback gets the position of the key in kKeys, so the order of that array decides which
// member is filled.
Status read_file(Reader& r, File& file) {
    static constexpr std::array<std::string_view, 2> kKeys = {"path", "role"};
    if (r.peek() != Kind::Object) return std::unexpected("a file must be an object");
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        if (field == 0) return read_text(r, file.path);
        return read_enum(r, file.role, &file_role_from_json, "file role");
    });
    if (!seen) return std::unexpected(seen.error());
    // Bit n stands for key n, so 0b11 makes both "path" and "role" required.
    return platform::json::require(*seen, kKeys, 0b11);
}

Status read_link(Reader& r, Link& link) {
    static constexpr std::array<std::string_view, 3> kKeys = {"app", "label", "target"};
    if (r.peek() != Kind::Object) return std::unexpected("a link must be an object");
    auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
        switch (field) {
            case 0: return read_text(r, link.app);
            case 1: return read_text(r, link.label);
            default: return read_text(r, link.target);
        }
    });
    if (!seen) return std::unexpected(seen.error());
    // All three keys are required; an empty string still counts as given.
    return platform::json::require(*seen, kKeys, 0b111);
}

// Each value is the position of its key in kItemKeys and also its bit number in kRequired. A field
// added or moved here must be moved in kItemKeys in the same way, or values land in the wrong
// member.
enum Field : std::size_t {
    Id, App, KindF, Title, StatusF, Manual, Auto, Network, Files, Tags, Links, Plans, Date, Open, Notes, Url, Updated
};

constexpr std::array<std::string_view, 17> kItemKeys = {
    "id",    "app",  "kind",  "title", "status", "manual", "auto",  "network", "files",
    "tags",  "links", "plans", "date", "open",   "notes",  "url",   "updated"};

// Bits 0 to 4 and bit 12 are set, which is 31 + 4096 = 4127. The other eleven keys may be absent
// and then leave the defaults of Item in place.
constexpr std::uint64_t kRequired =
    (1u << Id) | (1u << App) | (1u << KindF) | (1u << Title) | (1u << StatusF) | (1u << Date);

// Reads the value of one known key into its member. `field` is an index into kItemKeys, and each
// case must consume exactly the value that stands next in the reader.
Status read_field(std::size_t field, Reader& r, Item& item) {
    switch (field) {
        case Id: return read_text(r, item.id);
        case App: return read_text(r, item.app);
        case KindF: return read_enum(r, item.kind, &media_kind_from_json, "kind");
        case Title: return read_text(r, item.title);
        case StatusF: return read_enum(r, item.status, &media_status_from_json, "status");
        case Manual:
            if (r.peek() != Kind::Bool) return std::unexpected("`manual` must be true or false");
            return r.read_bool(item.manual);
        case Auto: {
            // Null is taken as "no automatic status", the same state as a missing key.
            if (r.peek() == Kind::Null) {
                item.auto_.reset();
                return r.read_null();
            }
            // Read into a local first, so that auto_ is set only after the name has proved valid.
            MediaStatus s{};
            if (auto st = read_enum(r, s, &media_status_from_json, "status"); !st) return st;
            item.auto_ = s;
            return {};
        }
        case Network: return read_optional_text(r, item.network);
        case Files:
            if (r.peek() != Kind::Array) return std::unexpected("`files` must be an array");
            return r.read_array([&](Reader& r) -> Status {
                // Each element is built apart and appended once complete, so a faulty one never
                // enters the list.
                File f;
                if (auto st = read_file(r, f); !st) return st;
                item.files.push_back(std::move(f));
                return {};
            });
        case Tags: return read_texts(r, item.tags);
        case Links:
            if (r.peek() != Kind::Array) return std::unexpected("`links` must be an array");
            return r.read_array([&](Reader& r) -> Status {
                Link l;
                if (auto st = read_link(r, l); !st) return st;
                item.links.push_back(std::move(l));
                return {};
            });
        case Plans: return read_texts(r, item.plans);
        case Date: return read_text(r, item.date);
        case Open: return read_text(r, item.open);
        case Notes: return read_text(r, item.notes);
        case Url: return read_optional_text(r, item.url);
        // Updated, index 16, is the one field that gets here, since the cases above cover 0 to 15.
        default:
            if (r.peek() != Kind::Number) return std::unexpected("`updated` must be a number");
            return r.read_u64(item.updated);
    }
}

}  // namespace

// Fills one Item while the reader walks the document. The missing-key check runs after the whole
// object has been read, because keys may come in any order. On an error the partly filled item is
// dropped and only the message goes back.
std::expected<Item, std::string> parse_item(std::string_view bytes) {
    Item item;
    auto st = platform::json::read_document(bytes, [&](Reader& r) -> Status {
        if (r.peek() != Kind::Object) return std::unexpected("an item must be a JSON object");
        auto seen = r.read_object(kItemKeys, [&](std::size_t field, Reader& r) { return read_field(field, r, item); });
        if (!seen) return std::unexpected(seen.error());
        return platform::json::require(*seen, kItemKeys, kRequired);
    });
    if (!st) return std::unexpected(st.error());
    return item;
}

}  // namespace appdeck::library
