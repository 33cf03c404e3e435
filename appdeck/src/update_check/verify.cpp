/*
 * Answers two separate questions about a download: whether its digest is the published one, and
 * whether a signature over a text built from that digest verifies under a public key. sha256_file
 * produces the digest that both digest_matches and signed_text take, and check_signature then
 * works on the finished text. Keys and signatures both pass through decode_base64, so its rules on
 * form hold for both.
 */
#include "appdeck/src/update_check/verify.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <memory>

namespace appdeck::update_check {
namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The length tells the two forms apart: 32 bytes are the raw key, anything else is parsed as DER.
// Since DER can carry other kinds of key, the type is checked before the key is handed out. A null
// result stands for every failure, an empty text included.
PKey read_key(std::string_view base64) {
    PKey none(nullptr, &EVP_PKEY_free);
    auto bytes = decode_base64(base64);
    if (!bytes) return none;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    if (bytes->size() == 32) return PKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, p, 32), &EVP_PKEY_free);
    PKey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(bytes->size())), &EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return none;
    return key;
}

}  // namespace

std::string hex_string(std::span<const unsigned char> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::expected<Digest, int> sha256_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        ::close(fd);
        return std::unexpected(ENOMEM);
    }
    unsigned char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A signal that interrupts the read is no failure; the same piece is asked for again.
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno.
            int e = errno;
            ::close(fd);
            return std::unexpected(e);
        }
        EVP_DigestUpdate(ctx.get(), buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    Digest d{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), d.data(), &len);
    return d;
}

bool digest_matches(const Digest& digest, std::string_view published) {
    while (!published.empty() && space(published.front())) published.remove_prefix(1);
    while (!published.empty() && space(published.back())) published.remove_suffix(1);
    std::string ours = hex_string(digest);
    // An absent digest, "", ends here: 0 letters against 64.
    if (published.size() != ours.size()) return false;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (lower(published[i]) != ours[i]) return false;
    }
    return true;
}

std::string_view built_in_update_key() {
#ifdef CORVELO_AUTOMATION
    // Whole-window tests of a test build bring a key of their own.
    static const std::string test_key = [] {
        const char* k = std::getenv("CORVELO_TEST_UPDATE_KEY");
        return std::string(k ? k : "");
    }();
    if (!test_key.empty()) return test_key;
#endif
#ifdef APPDECK_UPDATE_KEY
    return APPDECK_UPDATE_KEY;
#else
    return {};
#endif
}

// The version goes in exactly as given, so "v1.4.0" and "1.4.0" make different texts and need
// different signatures. The last newline is signed too.
std::string signed_text(std::string_view id, std::string_view version, const Digest& digest) {
    return std::string(id) + "\n" + std::string(version) + "\n" + hex_string(digest) + "\n";
}

// The signature's form is looked at before the key, so a malformed signature gives Missing even
// when the key is unreadable.
Signature check_signature(std::string_view public_key, std::string_view text, std::string_view signature) {
    auto sig = decode_base64(signature);
    if (!sig || sig->size() != 64) return Signature::Missing;
    PKey key = read_key(public_key);
    if (!key) return Signature::Foreign;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL then takes the whole text
    // in one EVP_DigestVerify call, with no update steps.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return Signature::Foreign;
    int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                              reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // OpenSSL reports a mismatch as 0 and may report other errors as negative values, so only
    // exactly 1 counts.
    return ok == 1 ? Signature::Good : Signature::Foreign;
}

std::optional<std::string> decode_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding is accepted only in the last two places of the last group. Elsewhere "="
            // reaches base64_value, which refuses it as it does white space and line breaks.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) return std::nullopt;  // a digit after padding
            v[k] = base64_value(c);
            if (v[k] < 0) return std::nullopt;
        }
        // Four 6-bit values make 24 bits. "TWE=" gives 19, 22, 4 and 0, so n is 0x4D6100; with one
        // "=" the last byte is left out and "Ma" remains.
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace appdeck::update_check
