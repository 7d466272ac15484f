// The reference host loads the file it is given and holds the bytes of the
// file that runs: a name without a directory is the file in the current
// directory; a file replaced between its opening and its loading is refused;
// a file changed in place before the loading, or replaced after it, leaves
// the host with the bytes of the image that was loaded. The copies of the
// built module live in a temporary directory; a changed copy has one byte of
// its build identification note flipped, which the loader does not read but
// maps read-only.
//
// Linux only: on Windows the host holds the file shared for reading alone,
// so that it cannot be replaced while it is loaded.
#ifndef _WIN32
#include <elf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "host/refhost.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(std::string const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The built module with the last byte of its first note (the build
// identification) flipped: a module that loads as well, and differs in a
// segment the loader maps read-only.
std::string changed_module(std::string bytes) {
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, bytes.data() + header.e_phoff + static_cast<std::size_t>(i) * header.e_phentsize, sizeof ph);
        if (ph.p_type == PT_NOTE && ph.p_filesz > 0) {
            bytes[ph.p_offset + ph.p_filesz - 1] ^= 0x5A;
            return bytes;
        }
    }
    return {};
}

class ModuleFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tirsolek-module-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        original_ = read_bytes(TIRSOLEK_MODULE_PATH);
        changed_ = changed_module(original_);
        ASSERT_FALSE(changed_.empty()) << "the module has a note";
        ASSERT_NE(changed_, original_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // A fresh copy of the module as name (each case its own name and file,
    // so that the loader keeps no earlier load of it).
    std::string copy(std::string const& name, std::string const& bytes) {
        const std::string path = dir_ + "/" + name;
        write_bytes(path, bytes);
        return path;
    }
    std::string dir_, original_, changed_;
};

TEST_F(ModuleFile, ANameWithoutADirectoryIsTheFileInTheCurrentDirectory) {
    copy("bare.so", original_);
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    refhost::Host host;
    std::string error;
    const bool loaded = host.load("bare.so", &error);
    fs::current_path(before);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(host.file_path(), fs::canonical(dir_ + "/bare.so").string());
    EXPECT_EQ(host.file_bytes(), original_);
    EXPECT_NE(host.image_block(), nullptr);

    refhost::Host missing;
    EXPECT_FALSE(missing.load("no-such-module.so", &error));
    EXPECT_EQ(error, "No such file or directory");
}

// What is not a regular file is refused at once: a FIFO without a writer
// is not waited on, and a directory is not read.
TEST_F(ModuleFile, ANonRegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = dir_ + "/fifo.so";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    for (std::string const& path : {fifo, dir_}) {
        SCOPED_TRACE(path);
        refhost::Host host;
        std::string error;
        EXPECT_FALSE(host.load(path, &error));
        EXPECT_EQ(error, "not a regular file");
        EXPECT_EQ(host.image_block(), nullptr);
    }
}

// A module file that the loader takes but that is too large to hold (the
// module with a hole of 1 GiB after it) is refused with the reason.
TEST_F(ModuleFile, AFileTooLargeToHoldIsRefusedWithTheReason) {
    const std::string path = copy("large.so", original_);
    ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 30) + 1), 0) << std::strerror(errno);
    refhost::Host host;
    std::string error;
    EXPECT_FALSE(host.load(path, &error));
    EXPECT_EQ(error, "the file is larger than 1 GiB, which no module is");
    EXPECT_EQ(host.file_bytes(), "");
}

TEST_F(ModuleFile, AFileReplacedBetweenOpeningAndLoadingIsRefused) {
    const std::string path = copy("replaced.so", original_);
    const std::string other = copy("other.so", changed_);
    refhost::Host host;
    std::string error;
    EXPECT_FALSE(host.load(path, &error, [&] { fs::rename(other, path); }));
    EXPECT_NE(error.find("the file changed while it was loaded"), std::string::npos) << error;
    EXPECT_EQ(host.image_block(), nullptr);
    EXPECT_EQ(host.file_path(), "");
}

TEST_F(ModuleFile, TheBytesHeldAreThoseOfTheLoadedImage) {
    struct Case {
        char const* what;
        bool in_place_before_loading;  // else replaced once loaded
    };
    for (Case const c : {Case{"changed in place before the loading", true}, Case{"replaced once loaded", false}}) {
        SCOPED_TRACE(c.what);
        const std::string path = copy(c.in_place_before_loading ? "in-place.so" : "after.so", original_);
        const std::string other = copy("after-other.so", changed_);
        const auto write_in_place = [&] {
            const int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, changed_.data(), changed_.size(), 0), static_cast<ssize_t>(changed_.size()));
            close(fd);
        };
        refhost::Host host;
        std::string error;
        if (c.in_place_before_loading) {
            ASSERT_TRUE(host.load(path, &error, write_in_place)) << error;
            EXPECT_EQ(host.file_bytes(), changed_);
        } else {
            ASSERT_TRUE(host.load(path, &error)) << error;
            fs::rename(other, path);
            EXPECT_EQ(host.file_bytes(), original_);
        }
        EXPECT_EQ(host.file_path(), fs::canonical(path).string());
        EXPECT_FALSE(host.functions().empty());
    }
}

}  // namespace
#endif
