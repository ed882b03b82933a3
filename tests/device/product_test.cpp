/*
 * ReadProductName reads the software element's name from a configuration file. It gives no result
 * when the file is missing or not well-formed, or when the element, its name attribute or the
 * name's text is absent, and it returns a UTF-8 name as UTF-16.
 */
#include "app/core/files.h"
#include "app/device/product.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using testing::TempDir;

TEST(Product, NameFromConfigFile) {
    TempDir dir;
    struct Case {
        const char* xml; // nullptr: no file
        const char16_t* expected; // nullptr: none
    } cases[] = {
        {"<config><software name=\"Keyforge \xC3\xB1\"/></config>", u"Keyforge \u00f1"},
        {nullptr, nullptr},
        {"<config><software name=\"X\"/>", nullptr}, // not well-formed
        {"<config><other name=\"X\"/></config>", nullptr},
        {"<config><software/></config>", nullptr},
        {"<config><software name=\"\"/></config>", nullptr},
    };
    for (const Case& c : cases) {
        // Removed each time, so the nullptr case finds no file.
        std::filesystem::remove(dir / "config.xml");
        if (c.xml) {
            ASSERT_TRUE(WriteFileAtomically(dir / "config.xml", c.xml));
        }
        auto name = ReadProductName(dir / "config.xml");
        if (c.expected) {
            EXPECT_EQ(name, std::u16string(c.expected));
        } else {
            EXPECT_FALSE(name) << (c.xml ? c.xml : "(missing)");
        }
    }
}

} // namespace
} // namespace vantrel
