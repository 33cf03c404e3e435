/*
 * Finds the bare name of the function that covers a code address in the running process. The
 * address leads to the loaded ELF object that holds it, that object's file is mapped and its
 * symbol tables searched, and the symbol found is demangled and cut down to its last name part. A
 * step that fails yields an empty string. Results, empty ones included, are kept by address behind
 * one lock.
 */
#include "platform/webui/function_name.hpp"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace platform::webui::detail {

namespace {

struct Found {
    std::string file;   // the loaded file that holds the address
    // What the loader added to the file's own addresses; subtracting it from a run-time address
    // gives one comparable with symbol values.
    std::uintptr_t bias = 0;
    bool ok = false;
};

// Callback for dl_iterate_phdr, which stops at the first non-zero return. `data` must point to the
// very pair type that look_up builds, as the cast cannot check it.
int find_object(dl_phdr_info* info, std::size_t, void* data) {
    auto& [addr, out] = *static_cast<std::pair<std::uintptr_t, Found*>*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        if (addr < lo || addr >= lo + ph.p_memsz) continue;
        // The main program is usually listed with an empty name, so its file is reached through
        // /proc.
        out->file = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
        out->bias = info->dlpi_addr;
        out->ok = true;
        return 1;
    }
    return 0;
}

// A read-only map of a whole file.
struct Mapped {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    explicit Mapped(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        // mmap refuses a length of zero, so an empty file leaves `bytes` null, just like one that
        // cannot be opened.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            // The map outlives the descriptor, which can therefore be closed at once.
            void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                bytes = static_cast<const unsigned char*>(p);
                size = std::size_t(st.st_size);
            }
        }
        ::close(fd);
    }
    ~Mapped() {
        if (bytes) ::munmap(const_cast<unsigned char*>(bytes), size);
    }
    // Subtracts instead of adding, so huge offsets cannot wrap round. With size 100, offset 90 and
    // length 20, 20 <= 10 fails.
    bool holds(std::uint64_t off, std::uint64_t len) const { return off <= size && len <= size - off; }
};

// The raw symbol of the function covering `offset`, from the full table when there is one,
// else from the dynamic table.
std::string symbol_at(const Mapped& f, std::uint64_t offset) {
    if (!f.bytes || !f.holds(0, sizeof(Elf64_Ehdr))) return {};
    Elf64_Ehdr eh;
    // Headers and symbols are copied out with memcpy because file offsets need not be aligned for
    // these structs.
    std::memcpy(&eh, f.bytes, sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return {};
    // Checks the whole section table once, so section(i) needs only i < e_shnum. The entry size
    // must match because section() steps by the struct's size.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || !f.holds(eh.e_shoff, std::uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr)))
        return {};
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, f.bytes + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    // The full table comes first because it also lists local functions; a stripped file usually
    // keeps only the dynamic one.
    for (std::uint32_t wanted : {std::uint32_t(SHT_SYMTAB), std::uint32_t(SHT_DYNSYM)}) {
        for (std::size_t i = 0; i < eh.e_shnum; ++i) {
            const Elf64_Shdr sh = section(i);
            // For a symbol table, sh_link is the index of the section holding its names.
            if (sh.sh_type != wanted || sh.sh_link >= eh.e_shnum || !f.holds(sh.sh_offset, sh.sh_size)) continue;
            const Elf64_Shdr strs = section(sh.sh_link);
            if (!f.holds(strs.sh_offset, strs.sh_size)) continue;
            const std::size_t n = sh.sh_size / sizeof(Elf64_Sym);
            for (std::size_t k = 0; k < n; ++k) {
                Elf64_Sym sym;
                std::memcpy(&sym, f.bytes + sh.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
                // A zero value marks a function that is imported, not defined here.
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0) continue;
                // A symbol of size 0 counts as one byte, so it matches only its exact start. One
                // at 0x1000 of size 0x20 covers 0x1000 to 0x101f.
                if (offset < sym.st_value || offset >= sym.st_value + std::max<std::uint64_t>(sym.st_size, 1)) continue;
                if (sym.st_name >= strs.sh_size) continue;
                const char* s = reinterpret_cast<const char*>(f.bytes + strs.sh_offset + sym.st_name);
                // The length is capped at the end of the string table in case no terminator comes
                // before it.
                return std::string(s, strnlen(s, strs.sh_size - sym.st_name));
            }
        }
    }
    return {};
}

// "ns::(anonymous namespace)::Chip(platform::webui::Scope&, Props const&)" -> "Chip".
std::string unqualified(std::string_view full) {
    std::size_t end = full.size();
    if (end && full[end - 1] == ')') {  // drop the parameter list
        int depth = 0;
        // Counts from the back to find the bracket that opens the whole list: in "f(void
        // (*)(int))" the inner pairs cancel out and the cut falls right after "f".
        for (std::size_t i = end; i-- > 0;) {
            if (full[i] == ')') ++depth;
            else if (full[i] == '(' && --depth == 0) {
                end = i;
                break;
            }
        }
    }
    std::size_t begin = 0;
    int angle = 0, paren = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
        const char c = full[i];
        if (c == '<') ++angle;
        else if (c == '>') --angle;
        else if (c == '(') ++paren;
        else if (c == ')') --paren;
        else if (c == ':' && full[i + 1] == ':' && angle == 0 && paren == 0) begin = i + 2;
    }
    return std::string(full.substr(begin, end - begin));
}

std::string look_up(const void* address) {
    Found found;
    std::pair<std::uintptr_t, Found*> query{reinterpret_cast<std::uintptr_t>(address), &found};
    dl_iterate_phdr(find_object, &query);
    if (!found.ok) return {};
    const Mapped file(found.file);
    const std::string raw = symbol_at(file, reinterpret_cast<std::uintptr_t>(address) - found.bias);
    if (raw.empty()) return {};
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. It reports
    // an error for plain names such as C functions, and the raw symbol is then used.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(raw.c_str(), nullptr, nullptr, &status),
                                                          &std::free);
    return unqualified(status == 0 && demangled ? std::string_view(demangled.get()) : std::string_view(raw));
}

}  // namespace

const std::string& function_name(const void* address) {
    static std::mutex lock;
    static std::unordered_map<const void*, std::string> known;
    // The lock is held through the look-up too, so other callers wait while a file is searched.
    std::lock_guard<std::mutex> hold(lock);
    auto it = known.find(address);
    if (it == known.end()) it = known.emplace(address, look_up(address)).first;
    // The reference stays valid after the lock is released: entries are never erased or changed,
    // and an unordered_map does not move its elements when it grows.
    return it->second;
}

}  // namespace platform::webui::detail
