#include "app/core/files.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using testing::TempDir;

// Every failure names the file the caller asked for (never a temporary beside it) and a cause
// the caller can act on.
TEST(Files, FailuresNameTheFileAndTheCause) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomically(dir / "a.txt", "content"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dir / "a.txt", &bytes));
    EXPECT_EQ(bytes, "content");

    struct Case {
        const char* name;
        std::filesystem::path file;
        bool write;
        StatusCode code;
        const char* cause;
    } cases[] = {
        {"read a missing file", dir / "missing.txt", false, StatusCode::kNotFound, "cannot open"},
        {"read a folder", dir.path(), false, StatusCode::kInvalid, "not a regular file"},
        {"write into a missing folder", dir / "no" / "b.txt", true, StatusCode::kNotFound, "cannot write"},
        {"write over a folder", dir.path(), true, StatusCode::kInvalid, "is a folder"},
        {"write to a full disk", "/dev/full", true, StatusCode::kFull, "the disk is full"},
    };
    for (const Case& c : cases) {
        const Status status = c.write ? WriteFileAtomically(c.file, "x") : ReadFileBytes(c.file, &bytes);
        EXPECT_EQ(status.code(), c.code) << c.name << ": " << status.message();
        EXPECT_EQ(status.message().rfind(c.file.string() + ": ", 0), 0u) << c.name << ": " << status.message();
        EXPECT_NE(status.message().find(c.cause), std::string::npos) << c.name << ": " << status.message();
        EXPECT_FALSE(status) << c.name;
    }
    // Nothing was left beside the files that could not be written.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

} // namespace
} // namespace vantrel
