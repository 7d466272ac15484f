// The built tirsolek.dll as the Windows loader sees it: its export and import
// tables read from the file (PE32+ layout, section table for the RVAs), and
// its entry point called with every loader notification.
//
// Built in the Windows build only; the test runs under wine in the cross
// build and reads the DLL that the same build produced.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Section {
    std::uint32_t rva;
    std::uint32_t size;
    std::uint32_t file_offset;
    std::uint32_t characteristics;
};

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// Export and import tables of one image, read straight from the file.
struct PeImage {
    std::vector<std::uint8_t> bytes;
    std::uint16_t machine = 0;
    std::uint16_t file_characteristics = 0;
    std::uint16_t optional_magic = 0;
    std::uint32_t entry_point = 0;
    std::vector<Section> sections;
    DataDirectory exports, imports, tls, delay_imports, bound_imports;

    template <typename T>
    std::optional<T> read(std::size_t offset) const {
        if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

    Section const* section_of(std::uint32_t rva) const {
        for (Section const& s : sections)
            if (rva >= s.rva && rva - s.rva < s.size) return &s;
        return nullptr;
    }

    std::optional<std::size_t> offset_of(std::uint32_t rva) const {
        Section const* s = section_of(rva);
        if (s == nullptr) return std::nullopt;
        return std::size_t{s->file_offset} + (rva - s->rva);
    }

    std::optional<std::string> text_at(std::uint32_t rva) const {
        const auto offset = offset_of(rva);
        if (!offset || *offset >= bytes.size()) return std::nullopt;
        auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(*offset);
        auto end = std::find(begin, bytes.end(), std::uint8_t{0});
        if (end == bytes.end()) return std::nullopt;
        return std::string(begin, end);
    }
};

// Parses the headers; an empty optional for anything that is not a
// well-formed PE file.
std::optional<PeImage> read_pe(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    PeImage pe;
    pe.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    const auto mz = pe.read<std::uint16_t>(0);
    const auto pe_offset = pe.read<std::uint32_t>(0x3C);
    if (!mz || *mz != IMAGE_DOS_SIGNATURE || !pe_offset) return std::nullopt;
    const auto signature = pe.read<std::uint32_t>(*pe_offset);
    const auto file_header = pe.read<IMAGE_FILE_HEADER>(*pe_offset + 4);
    if (!signature || *signature != IMAGE_NT_SIGNATURE || !file_header) return std::nullopt;
    pe.machine = file_header->Machine;
    pe.file_characteristics = file_header->Characteristics;

    const std::size_t optional_offset = *pe_offset + 4 + sizeof(IMAGE_FILE_HEADER);
    const auto optional = pe.read<IMAGE_OPTIONAL_HEADER64>(optional_offset);
    if (!optional || file_header->SizeOfOptionalHeader < sizeof(IMAGE_OPTIONAL_HEADER64))
        return std::nullopt;
    pe.optional_magic = optional->Magic;
    pe.entry_point = optional->AddressOfEntryPoint;
    auto directory = [&](int index) {
        DataDirectory d;
        if (static_cast<DWORD>(index) < optional->NumberOfRvaAndSizes) {
            d.rva = optional->DataDirectory[index].VirtualAddress;
            d.size = optional->DataDirectory[index].Size;
        }
        return d;
    };
    pe.exports = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    pe.imports = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    pe.tls = directory(IMAGE_DIRECTORY_ENTRY_TLS);
    pe.delay_imports = directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
    pe.bound_imports = directory(IMAGE_DIRECTORY_ENTRY_BOUND_IMPORT);

    const std::size_t table = optional_offset + file_header->SizeOfOptionalHeader;
    for (unsigned i = 0; i < file_header->NumberOfSections; ++i) {
        const auto header = pe.read<IMAGE_SECTION_HEADER>(table + i * sizeof(IMAGE_SECTION_HEADER));
        if (!header) return std::nullopt;
        pe.sections.push_back({header->VirtualAddress,
                               std::max(header->Misc.VirtualSize, header->SizeOfRawData),
                               header->PointerToRawData, header->Characteristics});
    }
    return pe;
}

struct ExportEntry {
    std::string name;
    std::uint32_t rva;
};

struct ExportTable {
    std::string dll_name;
    std::uint32_t function_count = 0;
    std::vector<ExportEntry> entries;  // by name, in the table's order
};

std::optional<ExportTable> read_exports(PeImage const& pe) {
    const auto offset = pe.offset_of(pe.exports.rva);
    if (!offset) return std::nullopt;
    const auto dir = pe.read<IMAGE_EXPORT_DIRECTORY>(*offset);
    if (!dir) return std::nullopt;
    ExportTable table;
    table.dll_name = pe.text_at(dir->Name).value_or("");
    table.function_count = dir->NumberOfFunctions;
    const auto names = pe.offset_of(dir->AddressOfNames);
    const auto ordinals = pe.offset_of(dir->AddressOfNameOrdinals);
    const auto functions = pe.offset_of(dir->AddressOfFunctions);
    if (dir->NumberOfNames != 0 && (!names || !ordinals || !functions)) return std::nullopt;
    for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
        const auto name_rva = pe.read<std::uint32_t>(*names + 4 * i);
        const auto ordinal = pe.read<std::uint16_t>(*ordinals + 2 * i);
        if (!name_rva || !ordinal || *ordinal >= dir->NumberOfFunctions) return std::nullopt;
        const auto function_rva = pe.read<std::uint32_t>(*functions + 4 * *ordinal);
        const auto name = pe.text_at(*name_rva);
        if (!function_rva || !name) return std::nullopt;
        table.entries.push_back({*name, *function_rva});
    }
    return table;
}

// The DLL names of the import descriptors, lower-cased.
std::optional<std::vector<std::string>> read_import_dlls(PeImage const& pe) {
    std::vector<std::string> dlls;
    const auto offset = pe.offset_of(pe.imports.rva);
    if (!offset) return std::nullopt;
    for (std::size_t at = *offset;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto descriptor = pe.read<IMAGE_IMPORT_DESCRIPTOR>(at);
        if (!descriptor) return std::nullopt;
        if (descriptor->Name == 0 && descriptor->FirstThunk == 0) break;
        auto name = pe.text_at(descriptor->Name);
        if (!name) return std::nullopt;
        std::transform(name->begin(), name->end(), name->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        dlls.push_back(*name);
    }
    return dlls;
}

class DllImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { image_ = read_pe(TIRSOLEK_MODULE_PATH); }
    static void TearDownTestSuite() { image_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(image_.has_value()) << "not a readable PE file: " << TIRSOLEK_MODULE_PATH;
    }
    static std::optional<PeImage> image_;
};
std::optional<PeImage> DllImage::image_;

TEST_F(DllImage, IsA64BitDll) {
    EXPECT_EQ(image_->machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(image_->optional_magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_NE(image_->file_characteristics & IMAGE_FILE_DLL, 0);
}

TEST_F(DllImage, ExportsExactlyTheTwoEntriesUndecorated) {
    const auto table = read_exports(*image_);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->dll_name, "tirsolek.dll");
    // No export by ordinal only, none under a second name.
    EXPECT_EQ(table->function_count, 2u);
    ASSERT_EQ(table->entries.size(), 2u);
    EXPECT_EQ(table->entries[0].name, "mcn_main");
    EXPECT_EQ(table->entries[1].name, "tkvercn1");
    for (ExportEntry const& e : table->entries) {
        // Code, not a forwarder string inside the export directory.
        Section const* s = image_->section_of(e.rva);
        ASSERT_NE(s, nullptr) << e.name;
        EXPECT_NE(s->characteristics & IMAGE_SCN_MEM_EXECUTE, 0u) << e.name;
        EXPECT_FALSE(e.rva >= image_->exports.rva && e.rva - image_->exports.rva < image_->exports.size)
            << e.name;
    }
}

TEST_F(DllImage, ImportsOnlyKernel32AndTheCRuntime) {
    const auto dlls = read_import_dlls(*image_);
    ASSERT_TRUE(dlls.has_value());
    auto sorted = *dlls;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"kernel32.dll", "msvcrt.dll"}));
    // Nothing loaded behind the import table's back.
    EXPECT_EQ(image_->delay_imports.size, 0u);
    EXPECT_EQ(image_->bound_imports.size, 0u);
}

TEST_F(DllImage, HasNoStartUpCode) {
    // No TLS callbacks, and the entry point is the load entry itself rather
    // than a C runtime start-up routine in front of it.
    EXPECT_EQ(image_->tls.rva, 0u);
    EXPECT_EQ(image_->tls.size, 0u);
    Section const* s = image_->section_of(image_->entry_point);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->characteristics & IMAGE_SCN_MEM_EXECUTE, 0u);
    // The whole routine: mov eax, 1; ret.
    const auto offset = image_->offset_of(image_->entry_point);
    ASSERT_TRUE(offset.has_value());
    const std::vector<std::uint8_t> code{0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};
    ASSERT_LE(*offset + code.size(), image_->bytes.size());
    EXPECT_TRUE(std::equal(code.begin(), code.end(), image_->bytes.begin() + static_cast<std::ptrdiff_t>(*offset)));
}

TEST_F(DllImage, LoaderFindsTheExportsWhereTheTableSays) {
    HMODULE module = LoadLibraryA(TIRSOLEK_MODULE_PATH);
    ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto table = read_exports(*image_);
    ASSERT_TRUE(table.has_value());
    for (ExportEntry const& e : table->entries) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(GetProcAddress(module, e.name.c_str())), base + e.rva)
            << e.name;
    }
    // Decorated or internal names are not reachable.
    for (char const* name : {"DllMain", "_mcn_main", "mcn_main@16", "probacc2_eval", "host_context"})
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(DllImage, EntryPointReportsSuccessForEveryNotification) {
    HMODULE module = LoadLibraryA(TIRSOLEK_MODULE_PATH);
    ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<std::uintptr_t>(module) + image_->entry_point);
    // The loader has sent the process attach; the sequence goes on as a
    // loader's would, ending attached again for FreeLibrary. The reserved
    // argument is null for a dynamic load and non-null for a static one.
    int marker = 0;
    for (LPVOID reserved : {static_cast<LPVOID>(nullptr), static_cast<LPVOID>(&marker)}) {
        for (DWORD reason : {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}, DWORD{DLL_PROCESS_DETACH},
                             DWORD{DLL_PROCESS_ATTACH}}) {
            EXPECT_EQ(entry(module, reason, reserved), TRUE)
                << "reason " << reason << (reserved ? ", static load" : ", dynamic load");
        }
    }
    // A thread started and ended while the DLL is loaded sends the thread
    // notifications through the loader as well.
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 7; }, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
