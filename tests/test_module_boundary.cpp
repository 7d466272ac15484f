// The built module as a host meets it: its file (exports, needed libraries,
// no static constructors), the identification blocks read by offset through
// the reference host, the instant all the build dates state, the entry
// points, and the catalogue with the host's allocator and error service.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#endif

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/refhost.h"
#include "platform/exceptions.h"

namespace {

// The build supplies TIRSOLEK_MODULE_PATH; it has to expand to a string literal, because it
// initialises a char array here.
constexpr char MODULE_PATH[] = TIRSOLEK_MODULE_PATH;

// ---- Platform: loading the module directly, UTC calendar -----------------------

#if defined(_WIN32)
constexpr char MODULE_FILE_NAME[] = "tirsolek.dll";
// GetModuleHandleA finds a library that is already in the process and never loads one, so asking
// the question doesn't change the answer.
bool module_already_loaded() { return GetModuleHandleA(MODULE_PATH) != nullptr; }
void* open_module() { return LoadLibraryA(MODULE_PATH); }
// Both platforms return the address as void*, so a caller must cast it back to the exact function
// type before calling. A name that isn't exported gives null.
void* module_symbol(void* module, char const* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void close_module(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
// gmtime_s takes the output first and returns 0 on success, while gmtime_r takes the time first
// and returns a pointer. Both wrappers turn that into true for success.
bool utc_time(std::time_t t, std::tm* out) { return gmtime_s(out, &t) == 0; }
// _mkgmtime, like timegm below, reads the fields as UTC. mktime would apply the local zone and
// shift the round trip in AllDatesStateTheBuildTime by the zone offset.
std::time_t utc_seconds(std::tm* parts) { return _mkgmtime(parts); }
#else
constexpr char MODULE_FILE_NAME[] = "tirsolek.so";
// With RTLD_NOLOAD, dlopen gives null for a library that isn't resident instead of loading it.
bool module_already_loaded() { return dlopen(MODULE_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr; }
// RTLD_NOW resolves undefined functions during the load, so a missing import shows up here as null
// rather than at a later call. RTLD_LOCAL keeps the module's symbols out of the lookup for other
// libraries.
void* open_module() { return dlopen(MODULE_PATH, RTLD_NOW | RTLD_LOCAL); }
void* module_symbol(void* module, char const* name) { return dlsym(module, name); }
void close_module(void* module) { dlclose(module); }
bool utc_time(std::time_t t, std::tm* out) { return gmtime_r(&t, out) != nullptr; }
std::time_t utc_seconds(std::tm* parts) { return timegm(parts); }
#endif

// Copies the bytes out instead of casting the pointer, since an offset need not be aligned for T.
// T must be trivially copyable, and nothing is bounds-checked: the caller must know that offset +
// sizeof(T) bytes exist.
template <class T>
T read_at(void const* base, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<unsigned char const*>(base) + offset, sizeof value);
    return value;
}

TEST(ModuleFileName, IsTheModuleNameWithoutPrefix) {
    const std::string path = MODULE_PATH;
    // Both separators are accepted, so one expression serves both platforms. For a path without a
    // separator, npos + 1 wraps to 0 and the whole string is compared.
    EXPECT_EQ(path.substr(path.find_last_of("/\\") + 1), MODULE_FILE_NAME);
}

// ---- The module's file (the Windows DLL's tables are read in test_dll_image) ----

#if !defined(_WIN32)

struct ElfSymbols {
    // read_elf also counts the GNU unique binding as exported, so a symbol with that binding fails
    // the exact comparison in the export test.
    std::set<std::string> exported;   // defined dynamic symbols, global or weak
    std::set<std::string> imported;   // undefined dynamic symbols
    std::vector<std::string> needed;  // DT_NEEDED
    std::vector<std::string> local;   // every name in .symtab (when not stripped)
    std::set<std::int64_t> dynamic_tags;
    // Tells a stripped module apart from one whose static names were read and found harmless;
    // without it an empty list would let the constructor test pass unseen.
    bool has_symtab = false;
};

// Reads the section headers of a 64-bit little-endian ELF file and collects
// the dynamic symbols, the DT_NEEDED entries and the static symbol names.
bool read_elf(std::string const& path, ElfSymbols* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses stop this from being parsed as a function declaration. A file that
    // can't be opened leaves the vector empty, which the size test below reports.
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The comma expression stores the message and then yields false, so a failure is set and
    // returned in one statement. The later checks use the same form.
    if (file.size() < sizeof(Elf64_Ehdr)) return *error = "not an ELF file", false;
    const auto header = read_at<Elf64_Ehdr>(file.data(), 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB)
        return *error = "not a 64-bit little-endian ELF file", false;
    // The entry size must match because section() steps by sizeof(Elf64_Shdr), which is 64. With
    // 30 sections at offset 20000 the table ends at 20000 + 30 * 64 = 21920, so a shorter file is
    // refused before a header is read.
    if (header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > file.size())
        return *error = "bad section header table", false;

    auto section = [&](std::size_t i) { return read_at<Elf64_Shdr>(file.data(), header.e_shoff + i * sizeof(Elf64_Shdr)); };
    auto text = [&](Elf64_Shdr const& strtab, std::size_t offset) {
        std::string s;
        // Reading stops at the NUL, the end of the string table or the end of the file, whichever
        // comes first. An offset past the table gives an empty string.
        for (std::size_t p = strtab.sh_offset + offset; p < file.size() && p < strtab.sh_offset + strtab.sh_size && file[p]; ++p)
            s += static_cast<char>(file[p]);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        // A SHT_NOBITS section such as .bss takes no room in the file, so its size may reach past
        // the end without the file being cut short.
        if (s.sh_offset + s.sh_size > file.size() && s.sh_type != SHT_NOBITS) return *error = "section outside the file", false;
        if (s.sh_type == SHT_DYNSYM || s.sh_type == SHT_SYMTAB) {
            // For a symbol table, sh_link is the index of the string table its names are in; the
            // dynamic section below uses the same link.
            const Elf64_Shdr strtab = section(s.sh_link);
            // Entry 0 of an ELF symbol table is the reserved null symbol, so the walk starts at 1.
            // With 24-byte entries, a table of 240 bytes gives k = 1 to 9.
            for (std::size_t k = 1; k < s.sh_size / sizeof(Elf64_Sym); ++k) {
                const auto sym = read_at<Elf64_Sym>(file.data(), s.sh_offset + k * sizeof(Elf64_Sym));
                const std::string name = text(strtab, sym.st_name);
                if (s.sh_type == SHT_SYMTAB) {
                    out->has_symtab = true;
                    out->local.push_back(name);
                    // Static symbols contribute just their names. Falling through would mix them
                    // into the exported and imported sets, which must describe the dynamic table
                    // alone.
                    continue;
                }
                const int binding = ELF64_ST_BIND(sym.st_info);
                // The undefined test has to come before the binding test: an import is normally
                // global or weak too and would otherwise be listed as an export. A defined symbol
                // with local binding lands in neither set.
                if (sym.st_shndx == SHN_UNDEF)
                    out->imported.insert(name);
                else if (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE)
                    out->exported.insert(name);
            }
        } else if (s.sh_type == SHT_DYNAMIC) {
            const Elf64_Shdr strtab = section(s.sh_link);
            for (std::size_t k = 0; k < s.sh_size / sizeof(Elf64_Dyn); ++k) {
                const auto entry = read_at<Elf64_Dyn>(file.data(), s.sh_offset + k * sizeof(Elf64_Dyn));
                // DT_NULL ends the dynamic array even when the section has room for more entries,
                // so what follows it is padding and not tags.
                if (entry.d_tag == DT_NULL) break;
                out->dynamic_tags.insert(entry.d_tag);
                // The value of a DT_NEEDED entry is an offset into the linked string table, not an
                // address.
                if (entry.d_tag == DT_NEEDED) out->needed.push_back(text(strtab, entry.d_un.d_val));
            }
        }
    }
    return true;
}

// Parses the file afresh for each test. A read failure is fatal in SetUp, so the test bodies never
// run on a half-filled elf_.
class ModuleFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(read_elf(MODULE_PATH, &elf_, &error)) << MODULE_PATH << ": " << error;
    }
    ElfSymbols elf_;
};

TEST_F(ModuleFile, ExportsExactlyTheTwoEntryPoints) {
    // Comparing whole sets catches a missing entry point as well as an extra symbol that leaked
    // out.
    EXPECT_EQ(elf_.exported, (std::set<std::string>{"mcn_main", "tkvercn1"}));
}

TEST_F(ModuleFile, NeedsOnlyTheCAndMathLibraries) {
    if (TIRSOLEK_SANITIZED) GTEST_SKIP() << "sanitizer runtimes are linked into this build";
    // An empty list would let the loop below pass without checking a single library.
    EXPECT_FALSE(elf_.needed.empty());
    for (std::string const& library : elf_.needed)
        EXPECT_TRUE(library == "libc.so.6" || library == "libm.so.6") << "needs " << library;
}

TEST_F(ModuleFile, ImportsNothingOfTheCxxRuntimeOrUnwinder) {
    for (std::string const& name : elf_.imported) {
        // This name also begins with __cxa_, so it must be skipped before the prefix checks or the
        // test would fail on it.
        if (name == "__cxa_finalize") continue;  // the C library's, called by the loader's fini code
        // rfind with position 0 can match at the start alone, so it returns 0 exactly when the
        // name has the prefix. _Z begins C++ mangled names under the Itanium ABI.
        EXPECT_NE(name.rfind("_Z", 0), 0u) << name;
        EXPECT_NE(name.rfind("__cxa_", 0), 0u) << name;
        EXPECT_NE(name.rfind("__gxx_", 0), 0u) << name;
        EXPECT_NE(name.rfind("_Unwind_", 0), 0u) << name;
    }
}

TEST_F(ModuleFile, HasNoStaticConstructors) {
    // A C++ dynamic initialiser or destructor shows as a _GLOBAL__sub_I_ or
    // _GLOBAL__sub_D_ function in the static symbol table.
    if (!elf_.has_symtab) GTEST_SKIP() << "the module is stripped";
    for (std::string const& name : elf_.local) {
        EXPECT_NE(name.rfind("_GLOBAL__sub_I_", 0), 0u) << name;
        EXPECT_NE(name.rfind("_GLOBAL__sub_D_", 0), 0u) << name;
    }
}

TEST_F(ModuleFile, LoadingRunsNoCodeOfTheModule) {
    // The loader runs DT_INIT, DT_PREINIT_ARRAY and DT_INIT_ARRAY entries when
    // it loads a library (and the FINI ones when it unloads it); the module
    // has none. Sanitizer and coverage builds register their instrumentation
    // through them.
    if (TIRSOLEK_SANITIZED) GTEST_SKIP() << "sanitizer runtimes add their own initialisers";
    if (TIRSOLEK_COVERAGE_BUILD) GTEST_SKIP() << "gcov adds its own initialisers";
    // The presence of a tag is enough to fail, whatever its value, because read_elf records the
    // tags and not their contents.
    for (std::int64_t tag : {DT_INIT, DT_INIT_ARRAY, DT_PREINIT_ARRAY, DT_FINI, DT_FINI_ARRAY})
        EXPECT_EQ(elf_.dynamic_tags.count(tag), 0u) << "dynamic tag " << tag;
}

#endif  // !_WIN32

// ---- Entry points before any host --------------------------------------------

// Defined first so that, when the whole program runs in one process, the
// module is not yet loaded and mcn_main has not been called in this image.
TEST(EntryPoints, VersionQueryWorksBeforeMcnMain) {
    if (module_already_loaded()) GTEST_SKIP() << "the module is already loaded in this process";
    void* library = open_module();
    ASSERT_NE(library, nullptr) << "cannot load " << MODULE_PATH;
    auto tkvercn1 = reinterpret_cast<std::uint64_t (*)(void*)>(module_symbol(library, "tkvercn1"));
    ASSERT_NE(tkvercn1, nullptr);

    // The record is 208 bytes; the bytes after it must stay as they were.
    unsigned char buffer[256];
    // The known fill makes a write past the record visible: 256 - 208 leaves 48 guard bytes,
    // compared one by one after the call.
    std::memset(buffer, refhost::BLOCK_FILL, sizeof buffer);
    EXPECT_EQ(tkvercn1(buffer), 0u);
    for (std::size_t i = 208; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], refhost::BLOCK_FILL) << "byte " << i;
    // The record is 26 words of 8 bytes, 208 in all. Words 17 to 25 cover bytes 136 to 207 and
    // must have been written as zero.
    for (int word = 17; word < 26; ++word) EXPECT_EQ(read_at<std::uint64_t>(buffer, 8 * word), 0u) << word;

    // The copy made before mcn_main equals the one the host reads afterwards
    // (the library stays loaded, so the pointers are the same).
    refhost::Host host;
    std::string error;
    ASSERT_TRUE(host.load(MODULE_PATH, &error)) << error;
    const refhost::Identification id = host.identification();
    // Words that hold pointers compare equal just because the image hasn't moved, so the first
    // handle must stay open until this loop is done.
    for (int word = 0; word < 26; ++word)
        EXPECT_EQ(read_at<std::uint64_t>(buffer, 8 * word), id.version_words[word]) << "word " << word;
    // The host lets go first; the handle opened at the top of the test keeps the image loaded
    // until close_module.
    host.unload();
    close_module(library);
}

// ---- Through the reference host -------------------------------------------------

class LoadedModule : public ::testing::Test {
protected:
    // Each test gets its own host and a fresh reading of the blocks. Tests count allocations from
    // here, so loading and identification must leave none on record.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host_.load(MODULE_PATH, &error)) << error;
        id_ = host_.identification();
    }
    // The list is the one block the module asked for: 16 bytes, flags 0x2006.
    void expect_one_list_of_16_bytes(void const* list) {
        // A failed ASSERT returns from this helper alone: it prevents the access to
        // allocations[0], but the calling test carries on.
        const auto allocations = host_.allocations();
        ASSERT_EQ(allocations.size(), 1u);
        EXPECT_EQ(allocations[0].size, 16u);
        EXPECT_EQ(allocations[0].flags, 0x2006u);
        EXPECT_EQ(allocations[0].block, list);
    }
    // The blocks hold addresses as 64-bit words; the cast turns one back into a pointer for the
    // host's range check, without reading through it.
    void expect_into_module(std::uint64_t word, char const* what) {
        EXPECT_TRUE(host_.points_into_module(reinterpret_cast<void const*>(word))) << what;
    }
    refhost::Host host_;
    refhost::Identification id_;
};

// A text at offset in the block, then zero bytes to the end of its area.
void expect_area(std::array<std::uint8_t, 112> const& block, std::size_t offset, std::size_t width,
                 std::string const& text, char const* what) {
    // A text longer than its area would be compared against the neighbouring field. For "001" at
    // 0x68 with width 8, three bytes are compared and 0x6B to 0x6F must be zero, so a longer text
    // in the block fails as well.
    ASSERT_LE(text.size(), width) << what;
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(block.data()) + offset, text.size()), text) << what;
    for (std::size_t i = offset + text.size(); i < offset + width; ++i)
        EXPECT_EQ(block[i], 0) << what << ": byte 0x" << std::hex << i;
}

// Accepts a digit, a point and two digits: "1.23" passes, "1.2" fails on length and "12.3" on its
// second character. The length is tested first so that the indexing stays in range, and the casts
// keep a negative char away from isdigit.
bool is_short_version(std::string const& s) {
    return s.size() == 4 && std::isdigit(static_cast<unsigned char>(s[0])) && s[1] == '.' &&
           std::isdigit(static_cast<unsigned char>(s[2])) && std::isdigit(static_cast<unsigned char>(s[3]));
}

TEST_F(LoadedModule, ImageInformationBlockAsLaidOut) {
    auto const& b = id_.image_bytes;
    // The tag has 22 characters, so bytes 0x16 and 0x17 are checked as zero padding before the
    // word at 0x18.
    expect_area(b, 0x00, 24, "KOR_Image_Information=", "tag");
    EXPECT_EQ(read_at<std::uint32_t>(b.data(), 0x18), 0xB0BDEBEDu);
    EXPECT_EQ(b[0x18], 0xED);  // little-endian
    EXPECT_EQ(read_at<std::uint32_t>(b.data(), 0x1C), 8u);

    EXPECT_TRUE(is_short_version(id_.short_version)) << id_.short_version;
    // The text areas adjoin: 0x20 + 6 = 0x26, + 20 = 0x3A, + 30 = 0x58, where the two pointers
    // begin. They end at 0x68, and the last area fills the block to 0x70, or 112 bytes. Changing
    // one width moves all that follows.
    expect_area(b, 0x20, 6, id_.short_version, "short version");
    // Fatal because the checks below index up to position 9. The length adds up as 4 for the short
    // version, 1 for the point, 2 digits, 3 for the level code and 6 for the date.
    ASSERT_EQ(id_.release.size(), 16u) << id_.release;
    expect_area(b, 0x26, 20, id_.release, "release");
    ASSERT_EQ(id_.build_date.size(), 11u) << id_.build_date;
    expect_area(b, 0x3A, 30, id_.build_date, "build date");
    expect_area(b, 0x68, 8, "001", "sequence");

    // Release: short version, a point, two digits, a three-character level
    // code, then the date (checked against the build time below).
    EXPECT_EQ(id_.release.substr(0, 4), id_.short_version);
    EXPECT_EQ(id_.release[4], '.');
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id_.release[5])) &&
                std::isdigit(static_cast<unsigned char>(id_.release[6])))
        << id_.release;
    for (int i = 7; i < 10; ++i) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(id_.release[i]))) << id_.release;

    expect_into_module(read_at<std::uint64_t>(b.data(), 0x58), "module list");
    expect_into_module(read_at<std::uint64_t>(b.data(), 0x60), "legal notice");
}

TEST_F(LoadedModule, LegalNoticeIsOneLineNamingTheProject) {
    ASSERT_FALSE(id_.legal_notice.empty());
    EXPECT_EQ(id_.legal_notice[0], ' ');
    EXPECT_NE(id_.legal_notice.find("tirsolek"), std::string::npos) << id_.legal_notice;
    // isprint refuses line breaks and tabs but allows blanks, which is what keeps the notice to
    // one line.
    for (char c : id_.legal_notice) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c))) << id_.legal_notice;
}

TEST_F(LoadedModule, ModuleListHoldsTheRecordThenNull) {
    // The list is an array of pointers ended by a null, so the second word being 0 means exactly
    // one record.
    ASSERT_NE(id_.module_list_words[0], 0u);
    EXPECT_EQ(id_.module_list_words[1], 0u);
    expect_into_module(id_.module_list_words[0], "module record");

    EXPECT_EQ(id_.record_field_0, 0u);
    EXPECT_EQ(id_.record_field_2, 0xFFFFu);
    EXPECT_EQ(id_.record_field_4, 0x400u);
    EXPECT_EQ(id_.record_field_8, 0x400u);
    EXPECT_EQ(id_.record_field_20, 1u);
    EXPECT_EQ(id_.record_field_24, 9683u);
    // Name: the file name without its extension, NUL-filled to 12 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(id_.module_record_bytes.data()) + 0x0C, 8), "tirsolek");
    for (std::size_t i = 0x14; i < 0x18; ++i) EXPECT_EQ(id_.module_record_bytes[i], 0) << i;
    ASSERT_NE(id_.catalogue_handler, nullptr);
    EXPECT_TRUE(host_.points_into_module(id_.catalogue_handler));
}

// Allows letters, digits and punctuation but no blanks or control characters. An empty string
// passes, so callers check the length separately.
bool is_stamp_text(std::string const& s) {
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::ispunct(static_cast<unsigned char>(c))) return false;
    return true;
}

TEST_F(LoadedModule, VersionRecordAsLaidOut) {
    EXPECT_EQ(id_.version_status, 0u);
    for (int word = 0; word <= 16; ++word) {
        // Words that aren't text are skipped because they need not be addresses; word 3, for one,
        // is read as the build time in seconds.
        if (!refhost::version_word_is_text(word)) continue;
        ASSERT_NE(id_.version_words[word], 0u) << "word " << word;
        expect_into_module(id_.version_words[word], ("word " + std::to_string(word)).c_str());
    }
    for (int word = 17; word < 26; ++word) EXPECT_EQ(id_.version_words[word], 0u) << "word " << word;

    auto const& t = id_.version_texts;
    EXPECT_EQ(t[0].size(), 18u) << t[0];
    EXPECT_EQ(t[1].size(), 14u) << t[1];
    EXPECT_EQ(t[2], "");
    EXPECT_EQ(t[4], "xr");
    EXPECT_EQ(t[6], "xr");
    // Words 4 and 6 have equal text but must point to separate copies, so merging them into one
    // string fails here.
    EXPECT_NE(id_.version_words[4], id_.version_words[6]) << "word 6 is a second text";
    EXPECT_EQ(t[8], "");
    EXPECT_EQ(t[9], "version");
    EXPECT_EQ(t[10], "::");
    EXPECT_EQ(t[11], "");
    EXPECT_EQ(t[16].size(), 28u) << t[16];

    struct Stamp { int word; std::size_t width; };
    // Just the width and the kind of characters are fixed for these words; their content is left
    // open.
    for (Stamp s : {Stamp{5, 8}, Stamp{7, 19}, Stamp{13, 27}, Stamp{15, 5}}) {
        EXPECT_EQ(t[s.word].size(), s.width) << "word " << s.word << ": " << t[s.word];
        EXPECT_TRUE(is_stamp_text(t[s.word])) << "word " << s.word << ": " << t[s.word];
    }

    // The labelled fields: label up to "=", then blanks, 65 characters.
    struct Field { int word; char const* label; };
    // The labels are 26 and 25 characters long, which leaves 39 and 40 blanks to fill 65.
    // find_first_not_of gives npos when nothing but blanks follows the label.
    for (Field f : {Field{12, "KOR_VERSION_HOTFIX_NUMBER="}, Field{14, "VERCON_IMAGE_DESCRIPTION="}}) {
        const std::string label = f.label;
        EXPECT_EQ(t[f.word].size(), 65u) << "word " << f.word;
        EXPECT_EQ(t[f.word].substr(0, label.size()), label);
        EXPECT_EQ(t[f.word].find_first_not_of(' ', label.size()), std::string::npos) << "word " << f.word;
    }
}

// Every date in the blocks states the instant of word 3, in UTC.
TEST_F(LoadedModule, AllDatesStateTheBuildTime) {
    const auto build_time = static_cast<std::int64_t>(id_.version_words[3]);
    const std::time_t instant = static_cast<std::time_t>(build_time);
    std::tm utc{};
    ASSERT_TRUE(utc_time(instant, &utc));
    // Formats the one UTC time taken from word 3, so the texts compared below can't disagree
    // through separate clock readings or the local zone.
    auto format = [&](char const* pattern) {
        char text[64];
        std::strftime(text, sizeof text, pattern, &utc);  // C locale: English names
        return std::string(text);
    };

    // The day of month padded with a blank (strftime's %e is not everywhere).
    const std::string padded_day = (utc.tm_mday < 10 ? " " : "") + std::to_string(utc.tm_mday);
    EXPECT_EQ(id_.build_date, format("%b ") + padded_day + format(" %Y"));
    ASSERT_EQ(id_.release.size(), 16u);
    EXPECT_EQ(id_.release.substr(10), format("%m%d%y"));
    // Text 0 shares the first ten characters of the release but has a four-digit year, hence 10 +
    // 8 = 18 characters against 16.
    EXPECT_EQ(id_.version_texts[0], id_.release.substr(0, 10) + format("%m%d%Y"));
    EXPECT_EQ(id_.version_texts[16], format("%a %b ") + padded_day + format(" %H:%M:%S UTC %Y"));

    // And the other way: the date-and-time text, read field by field, gives
    // back word 3 to the second.
    char weekday[4], month[4], zone[8];
    int day, hour, minute, second, year;
    // All eight conversions must succeed, or some variables below would be read unset. %d skips
    // leading blanks, so a padded day parses like any other.
    ASSERT_EQ(std::sscanf(id_.version_texts[16].c_str(), "%3s %3s %d %d:%d:%d %7s %d", weekday, month, &day, &hour,
                          &minute, &second, zone, &year),
              8);
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Stays -1 for an unknown month name, which the assertion after the loop turns into a failure.
    int month_index = -1;
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(month, MONTHS[m]) == 0) month_index = m;
    ASSERT_GE(month_index, 0) << month;
    // Zeroed first so that the daylight-saving flag and the unused fields have defined values.
    // tm_year counts from 1900 and tm_mon from 0.
    std::tm parsed{};
    parsed.tm_year = year - 1900;
    parsed.tm_mon = month_index;
    parsed.tm_mday = day;
    parsed.tm_hour = hour;
    parsed.tm_min = minute;
    parsed.tm_sec = second;
    EXPECT_EQ(static_cast<std::int64_t>(utc_seconds(&parsed)), build_time);
    EXPECT_STREQ(zone, "UTC");

    // A build made with SOURCE_DATE_EPOCH states that instant (the variable
    // is expected to be the one the module was built with).
    if (char const* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        EXPECT_EQ(build_time, std::strtoll(epoch, nullptr, 10));
    }
}

TEST_F(LoadedModule, McnMainReturnsTheSameBlockAndKeepsTheLastContext) {
    auto mcn_main = reinterpret_cast<void const* (*)(void*, std::uint64_t)>(host_.symbol("mcn_main"));
    ASSERT_NE(mcn_main, nullptr);
    // The second argument must have no effect on the result, so both ends of its range are tried
    // along with 1.
    for (std::uint64_t reserved : {0ull, 1ull, ~0ull})
        EXPECT_EQ(mcn_main(host_.context(), reserved), host_.image_block());

    // A second host loading the same file meets the same image; its mcn_main
    // replaces the context, so the catalogue now allocates through it.
    refhost::Host second;
    std::string error;
    ASSERT_TRUE(second.load(MODULE_PATH, &error)) << error;
    EXPECT_EQ(second.image_block(), host_.image_block());
    // The query goes through the first host but must be served by the second one's allocator, as
    // the last context passed to mcn_main wins. The two counts, 0 and 1, show which host was asked
    // for memory.
    EXPECT_NE(host_.query(1), nullptr);
    EXPECT_TRUE(host_.allocations().empty());
    EXPECT_EQ(second.allocations().size(), 1u);

    // Passing the first context again switches back. The first host then gains one allocation
    // while the second stays at one.
    EXPECT_EQ(mcn_main(host_.context(), 0), host_.image_block());
    EXPECT_NE(host_.query(1), nullptr);
    EXPECT_EQ(host_.allocations().size(), 1u);
    EXPECT_EQ(second.allocations().size(), 1u);
}

// ---- Catalogue and host services ------------------------------------------------

TEST_F(LoadedModule, OtherQueriesGiveNullWithoutAllocating) {
    // Takes the values on either side of the valid 1 and 2, then negatives and both extremes, so a
    // handler that tests just one bound is caught.
    for (std::int32_t query : {0, 3, 4, -1, -2, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(host_.query(query), nullptr) << query;
    }
    EXPECT_TRUE(host_.allocations().empty());
    EXPECT_TRUE(host_.service_calls().empty());
}

TEST_F(LoadedModule, QueryOneListsTheDescriptor) {
    void* list = host_.query(1);
    ASSERT_NE(list, nullptr);
    expect_one_list_of_16_bytes(list);

    EXPECT_EQ(read_at<std::int32_t>(list, 0), 1);
    // The count takes bytes 0 to 3 and the pointer bytes 8 to 15. The gap between them must still
    // show the allocator's fill, so writing the count as a 64-bit value fails.
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(list)[i], refhost::BLOCK_FILL) << "list byte " << i << " written";
    auto const* d = read_at<unsigned char const*>(list, 8);
    ASSERT_TRUE(host_.points_into_module(d));

    EXPECT_EQ(std::string(reinterpret_cast<char const*>(d)), "PROBACC2");
    // The name area is 24 bytes: 8 characters, then 16 zeros up to the field at 0x18.
    for (std::size_t i = 8; i < 24; ++i) EXPECT_EQ(d[i], 0) << "name byte " << i;
    EXPECT_EQ(read_at<std::uint16_t>(d, 0x18), 6u);
    EXPECT_EQ(read_at<std::uint16_t>(d, 0x1A), 7u);
    EXPECT_EQ(d[0x1C], 0x42);
    for (std::size_t i = 0x1D; i < 0x20; ++i) EXPECT_EQ(d[i], 0) << "byte " << i;
    EXPECT_EQ(read_at<std::uint32_t>(d, 0x20), 0u);
    EXPECT_EQ(read_at<std::uint32_t>(d, 0x24), 0x49249u);

    // A successful query must leave the error service alone, both its calls and its usage flag.
    EXPECT_TRUE(host_.service_calls().empty());
    EXPECT_EQ(host_.usage_flag(refhost::SERVICE_ERROR), 0);
}

TEST_F(LoadedModule, QueryTwoListsTheRoutine) {
    void* list = host_.query(2);
    ASSERT_NE(list, nullptr);
    expect_one_list_of_16_bytes(list);

    // Unlike query 1, this query writes no count: the whole first word must keep the fill, and
    // just the pointer at offset 8 is stored.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(list)[i], refhost::BLOCK_FILL) << "word 0 byte " << i << " written";
    void* routine = read_at<void*>(list, 8);
    EXPECT_TRUE(host_.points_into_module(routine));

    refhost::Function const* f = host_.find("PROBACC2");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->routine, routine);
    EXPECT_EQ(f->min_args, 6);
    EXPECT_EQ(f->max_args, 7);
    // The lookup must match the full name and its case, so a shortened name and a lower-case one
    // both find nothing.
    EXPECT_EQ(host_.find("PROBACC"), nullptr);
    EXPECT_EQ(host_.find("probacc2"), nullptr);
}

TEST_F(LoadedModule, EachQueryAllocatesANewList) {
    void* first = host_.query(1);
    void* second = host_.query(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    const auto allocations = host_.allocations();
    ASSERT_EQ(allocations.size(), 2u);
    // The host records allocations in call order, which lets the returned pointers be matched by
    // index.
    EXPECT_EQ(allocations[0].block, first);
    EXPECT_EQ(allocations[1].block, second);
}

TEST_F(LoadedModule, RefusedAllocationReportsNoMemoryOnce) {
    for (std::int32_t query : {1, 2}) {
        SCOPED_TRACE(query);
        // Clearing the records gives each round its own count; otherwise the second query would
        // see two allocations and two service calls.
        host_.clear_records();
        host_.set_allocator_refuses(true);
        EXPECT_EQ(host_.query(query), nullptr);

        const auto allocations = host_.allocations();
        ASSERT_EQ(allocations.size(), 1u);
        EXPECT_TRUE(allocations[0].refused);
        EXPECT_EQ(allocations[0].size, 16u);
        EXPECT_EQ(allocations[0].flags, 0x2006u);

        const auto calls = host_.service_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].arg1, 1016);
        EXPECT_EQ(calls[0].arg2, 0);
        EXPECT_EQ(calls[0].service, 39);
        EXPECT_EQ(calls[0].arg_count, 4);
        EXPECT_TRUE(calls[0].error_entry) << "the call did not come through directory[39][4]";
        EXPECT_TRUE(calls[0].usage_flag_was_set);
        // Walks all the usage bytes so that a flag set for the wrong service is noticed, not just
        // a missing one for 39.
        for (int service = 0; service < refhost::SERVICE_COUNT; ++service)
            EXPECT_EQ(host_.usage_flag(service), service == 39 ? 1 : 0) << "usage byte " << service;
    }
    // The host takes its allocator back: the catalogue works again.
    host_.set_allocator_refuses(false);
    EXPECT_NE(host_.query(1), nullptr);
    // The one call left is from the refused query 2, since the records aren't cleared after the
    // loop. A second call would mean the successful query had reported an error.
    EXPECT_EQ(host_.service_calls().size(), 1u);
}

TEST_F(LoadedModule, QueriesFromManyThreads) {
    constexpr int THREADS = 8;
    constexpr int QUERIES = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < QUERIES; ++i) {
                // 1 + i % 2 alternates between the two queries, so both kinds of list are built at
                // the same time.
                EXPECT_NE(host_.query(1 + i % 2), nullptr);
            }
        });
    // The threads use host_ by reference, so all must be joined before the records are read and
    // the fixture goes away.
    for (auto& thread : threads) thread.join();
    const auto allocations = host_.allocations();
    EXPECT_EQ(allocations.size(), std::size_t{THREADS * QUERIES});
    std::set<void*> blocks;
    for (auto const& a : allocations) blocks.insert(a.block);
    // 8 * 50 = 400 requests must yield 400 different blocks; a set smaller than the record would
    // mean two queries shared one.
    EXPECT_EQ(blocks.size(), allocations.size());
}

// ---- Exceptions raised into the host ----------------------------------------------

TEST(ExceptionRecorder, SeesTheCodeOnTheRaisingThreadAndResumes) {
    refhost::start_recording_exceptions();
    // Discards what this thread may have recorded earlier, so that the count of two below covers
    // just the raises that follow.
    refhost::take_recorded_exceptions();
    raise_platform_exception(EXCEPTION_POW_DOMAIN);
    // Reached only if the first raise returned to its caller, which is how the test shows that
    // execution resumes.
    raise_platform_exception(EXCEPTION_FLT_OVERFLOW_CODE);
    const auto raised = refhost::take_recorded_exceptions();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].code, EXCEPTION_POW_DOMAIN);
    EXPECT_EQ(raised[1].code, EXCEPTION_FLT_OVERFLOW_CODE);
    for (auto const& e : raised) {
        EXPECT_EQ(e.flags, 0u);
        EXPECT_EQ(e.arg_count, 0u);
    }
    // Starts at a value the check rejects, so the new thread must really have stored its own count
    // before the join.
    std::size_t seen_elsewhere = 99;
    std::thread([&] { seen_elsewhere = refhost::take_recorded_exceptions().size(); }).join();
    EXPECT_EQ(seen_elsewhere, 0u);
    refhost::stop_recording_exceptions();
}

}  // namespace
