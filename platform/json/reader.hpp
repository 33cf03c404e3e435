#pragma once
// Strict, streaming reading of JSON records, straight into the caller's own types.
//
// The rules every record of the program follows: exactly one JSON value (RFC 8259) in UTF-8;
// only space, tab, line feed and carriage return around tokens and nothing after the value; no
// byte-order mark; a known key twice in one object is an error; unknown members are skipped
// whatever their depth (skipping keeps its own stack on the heap, so no nesting depth a
// hand-edited file can hold exhausts the call stack); numbers read for unsigned fields must be
// plain digit literals (-0, 6.0, 6e0 and values from 2^64 up are refused).
//
// Use:
//
//   struct Link { std::string app, label; std::uint64_t size = 0; };
//   std::expected<Link, std::string> parse_link(std::string_view bytes) {
//       using namespace platform::json;
//       static constexpr std::string_view kKeys[] = {"app", "label", "size"};
//       Link link;
//       auto st = read_document(bytes, [&](Reader& r) -> Status {
//           auto seen = r.read_object(kKeys, [&](std::size_t field, Reader& r) -> Status {
//               switch (field) {
//                   case 0: return r.read_string(link.app);
//                   case 1: return r.read_string(link.label);
//                   default: return r.read_u64(link.size);
//               }
//           });
//           if (!seen) return std::unexpected(seen.error());
//           return require(*seen, kKeys, 0b011);           // app and label are required
//       });
//       if (!st) return std::unexpected(st.error());
//       return link;
//   }
//
// Arrays: r.read_array([&](Reader& r) -> Status { ... read one element ... }).
// Objects with free keys (a map): r.read_members([&](std::string&& key, Reader& r) -> Status {...}).
// Optional values: `if (r.peek() == Kind::Null) return r.read_null();` before reading the value.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::json {

using Status = std::expected<void, std::string>;

enum class Kind { Null, Bool, Number, String, Array, Object, Invalid };

class Reader {
public:
    // The bytes must stay alive and unchanged while the reader is used.
    explicit Reader(std::string_view bytes) : s_(bytes) {}

    // The kind of the next value, judged by its first byte (white space skipped).
    Kind peek();

    Status read_string(std::string& out);
    Status read_u64(std::uint64_t& out);
    Status read_bool(bool& out);
    Status read_null();
    // A number of any form, as its text in the input (not converted).
    Status read_number(std::string_view& text);
    // Any valid JSON value, thrown away.
    Status skip_value();

    // Calls each(reader) once per element; each must read exactly one value.
    template <class F>
    Status read_array(F&& each);

    // An object of fixed fields: field(index into keys, reader) reads the value of a known
    // key; unknown keys are skipped; a known key seen twice is an error. Gives the bit set of
    // the fields seen (bit i for keys[i]; at most 64 keys).
    template <class F>
    std::expected<std::uint64_t, std::string> read_object(std::span<const std::string_view> keys, F&& field);

    // An object of free keys: member(key, reader) for every member in file order (repeated
    // keys included; the caller decides what a repeat means).
    template <class F>
    Status read_members(F&& member);

    // The low-level steps the templates are made of.
    Status begin_array(bool& empty);
    Status next_element(bool& more);  // after an element: a comma (more) or the closing bracket
    Status begin_object(bool& empty);
    Status read_key(std::string& key);  // a member's key and its colon
    // The common member `"key": "text"` with no escape in either string, read in one go. False,
    // with nothing read, for anything else: the caller then reads it with read_key and its
    // value's own step, which also give the error messages.
    bool read_plain_string_member(std::string& key, std::string& text);
    Status next_member(bool& more);

    // Only white space may remain.
    Status finish();

    std::size_t offset() const { return pos_; }

private:
    Status fail(std::string_view what) const;
    // After an element or a member: a comma (more) or the container's closing character.
    Status next_in(char close, std::string_view expected, bool& more);
    // Most tokens follow no white space or a single space; only longer runs (line ends and
    // indentation) leave the inline path.
    void skip_ws() {
        const std::size_t n = s_.size();
        if (pos_ < n && static_cast<unsigned char>(s_[pos_]) > ' ') return;
        if (pos_ + 1 < n && s_[pos_] == ' ' && static_cast<unsigned char>(s_[pos_ + 1]) > ' ') {
            ++pos_;
            return;
        }
        skip_ws_run();
    }
    void skip_ws_run();
    Status expect(char c);
    Status scan_string(std::string* out);
    Status scan_number();
    Status scan_literal(std::string_view word);

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Checks the rules about the whole input (not empty, no byte-order mark, valid UTF-8), runs
// read(reader) for the one value and then checks that only white space follows.
template <class F>
Status read_document(std::string_view bytes, F&& read);

// An error naming the first key whose bit is in required but not in seen; success otherwise.
Status require(std::uint64_t seen, std::span<const std::string_view> keys, std::uint64_t required);

// The whole-input checks read_document runs first.
Status check_input(std::string_view bytes);

// ---- templates ----

template <class F>
Status Reader::read_array(F&& each) {
    bool empty = false;
    if (auto st = begin_array(empty); !st) return st;
    if (empty) return {};
    for (bool more = true; more;) {
        if (auto st = each(*this); !st) return st;
        if (auto st = next_element(more); !st) return st;
    }
    return {};
}

template <class F>
std::expected<std::uint64_t, std::string> Reader::read_object(std::span<const std::string_view> keys, F&& field) {
    bool empty = false;
    if (auto st = begin_object(empty); !st) return std::unexpected(st.error());
    std::uint64_t seen = 0;
    if (empty) return seen;
    std::string key;
    for (bool more = true; more;) {
        if (auto st = read_key(key); !st) return std::unexpected(st.error());
        std::size_t i = 0;
        while (i < keys.size() && keys[i] != key) ++i;
        if (i == keys.size()) {
            if (auto st = skip_value(); !st) return std::unexpected(st.error());
        } else {
            if (seen & (std::uint64_t{1} << i)) return std::unexpected("duplicate field `" + key + "`");
            seen |= std::uint64_t{1} << i;
            if (auto st = field(i, *this); !st) return std::unexpected(st.error());
        }
        if (auto st = next_member(more); !st) return std::unexpected(st.error());
    }
    return seen;
}

template <class F>
Status Reader::read_members(F&& member) {
    bool empty = false;
    if (auto st = begin_object(empty); !st) return st;
    if (empty) return {};
    for (bool more = true; more;) {
        std::string key;
        if (auto st = read_key(key); !st) return st;
        if (auto st = member(std::move(key), *this); !st) return st;
        if (auto st = next_member(more); !st) return st;
    }
    return {};
}

template <class F>
Status read_document(std::string_view bytes, F&& read) {
    if (auto st = check_input(bytes); !st) return st;
    Reader r(bytes);
    if (auto st = read(r); !st) return st;
    return r.finish();
}

}  // namespace platform::json
