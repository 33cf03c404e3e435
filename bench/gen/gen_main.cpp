// corvelo-gen-cockpit CONTACTS OTHERS OUTFILE [SEED]: writes a generated cockpit.json.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/gen/gen.hpp"
#include "src/model/file_format.hpp"

namespace {
// Accepts plain decimal digits only: from_chars takes no leading space or sign here, and the end
// check rejects a tail, as in 12k. Empty or overflowing text fails too.
bool number(const char* s, std::uint64_t& out) {
    std::string_view v(s);
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && p == v.data() + v.size();
}
}  // namespace

int main(int argc, char** argv) {
    std::uint64_t contacts = 0, others = 0, seed = 1;
    if ((argc != 4 && argc != 5) || !number(argv[1], contacts) || !number(argv[2], others) ||
        (argc == 5 && !number(argv[4], seed))) {
        std::fprintf(stderr, "usage: corvelo-gen-cockpit CONTACTS OTHERS OUTFILE [SEED]\n");
        return 2;
    }
    // Built in full before the output is opened, as opening with "wb" empties an existing file.
    std::string bytes = corvelo::model::cockpit_to_json(corvelo::bench::generate_cockpit(contacts, others, seed));
    std::FILE* f = std::fopen(argv[3], "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close stands first in the test so that it runs even after a short write; it also
    // flushes, so a full disk may show only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
