#pragma once
// The checks a download passes before it may replace the program: its SHA-256 digest, and an
// Ed25519 signature by the maker's key, which is fixed when the program is built.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace appdeck::update_check {

using Digest = std::array<unsigned char, 32>;

// Each byte as two lower-case hexadecimal digits, in order.
std::string hex_string(std::span<const unsigned char> bytes);

// The SHA-256 digest of the file, read in pieces; the errno when it cannot be opened or read.
std::expected<Digest, int> sha256_file(const std::filesystem::path& path);

// The published digest matches: surrounding white space dropped, then equal length and equal
// letters ignoring ASCII case.
bool digest_matches(const Digest& digest, std::string_view published);

// The maker's public key this build trusts (base64 of the raw 32-byte key or of its DER form);
// empty for a build made without one, which never installs in place.
std::string_view built_in_update_key();

// The text the maker signs: "{id}\n{version}\n{digest in lower-case hex}\n".
std::string signed_text(std::string_view id, std::string_view version, const Digest& digest);

enum class Signature { Good, Missing, Foreign };

// Missing: no signature, or one that is not base64 of 64 bytes. Foreign: a signature that the
// key does not verify over the text, or a key that cannot be read.
Signature check_signature(std::string_view public_key, std::string_view text, std::string_view signature);

// Strict base64 (standard alphabet, padded); none for anything else.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace appdeck::update_check
