/*
 * Checks the two base64 forms of the library in both directions. A table of byte strings is
 * encoded and decoded in the standard and the URL-safe form, and malformed texts must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cloudauth/ZKCloudAuthLib.h"

namespace {

TEST(ZKCloudAuthLibTest, Base64FormsRoundTrip) {
    struct Case {
        std::string bytes, standard, urlSafe;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"abc", "YWJj", "YWJj"},
        {std::string("\xfb\xff\xfe\x00", 4), "+//+AA==", "-__-AA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZKCloudAuthLib::base64encode(c.bytes), c.standard);
        EXPECT_EQ(ZKCloudAuthLib::base64UrlEncode(c.bytes), c.urlSafe);
        std::string back;
        ASSERT_TRUE(ZKCloudAuthLib::base64decode(c.standard, back)) << c.standard;
        EXPECT_EQ(back, c.bytes);
        ASSERT_TRUE(ZKCloudAuthLib::base64UrlDecode(c.urlSafe, back)) << c.urlSafe;
        EXPECT_EQ(back, c.bytes);
        // The padding is cut off: "Zg==" becomes "Zg", and a text with no '=' stays whole because
        // find gives npos. The standard decoder has to take both.
        ASSERT_TRUE(ZKCloudAuthLib::base64decode(c.standard.substr(0, c.standard.find('=')), back));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(ZKCloudAuthLibTest, TextsThatAreNotBase64AreRefused) {
    for (const char* text : {"Zg=", "Z", "Zm9v!", "Zm-v", "Zg===", "=Zg="}) {
        // Preset so that the check below proves a refusal empties the output.
        std::string bytes = "old";
        EXPECT_FALSE(ZKCloudAuthLib::base64decode(text, bytes)) << text;
        EXPECT_TRUE(bytes.empty());
    }
    std::string bytes;
    EXPECT_FALSE(ZKCloudAuthLib::base64UrlDecode("Zm+v", bytes));
}

}  // namespace
