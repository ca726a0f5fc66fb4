/*
 * Checks the base helpers on fixed inputs: case-blind comparison, error codes, strings and their
 * numbered placeholders, a bounded class name, and the place an exception records. Each test
 * builds its own objects, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/ArchBaseError.h"
#include "platform/base/COxError.h"
#include "platform/base/COxString.h"
#include "platform/base/StrUtil.h"
#include "platform/base/ZkException.h"

TEST(PlatformBase, SmallOperations) {
    EXPECT_EQ(_stricmp("ABC", "abc"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    // The top bit alone separates these two codes: 0x80000000 has it set, 0x7FFFFFFF is the
    // largest value without it.
    EXPECT_TRUE(COxError(0x80000000u).IsError());
    EXPECT_FALSE(COxError(0x7FFFFFFFu).IsError());
    EXPECT_EQ(COxError(0x80004005u).AsString(), "0x80004005");  // without a text, the code
    EXPECT_STREQ(COxString().c_str(), "");
    EXPECT_STREQ(COxString(nullptr).c_str(), "");
    EXPECT_STREQ(COxString("zkd").c_str(), "zkd");
}

TEST(PlatformBase, FormatReplacesNumberedPlaceholdersOnly) {
    // With two arguments, {1} and {2} are filled wherever they occur, while {3}, {0}, {}, {x} and
    // the unclosed {12 stay as written.
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"{1}/api/eula", "https://h/api/eula"},
        {R"({"type":[{1}]})", R"({"type":[https://h]})"},
        {"{2}-{1}-{2}", "b-https://h-b"},
        {"{3} {0} {} {x} {12", "{3} {0} {} {x} {12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COxString::Format(c.pattern, {"https://h", "b"}), c.expected) << c.pattern;
    EXPECT_EQ(COxString::Format("{1}", {"{2}", "x"}), "{2}");  // arguments are not scanned again
}

TEST(PlatformBase, ArchBaseErrorBoundsTheClassName) {
    ArchBaseError error;
    EXPECT_STREQ(error.getClassName(), "");
    EXPECT_EQ(error.getErrorCode(), 0);
    // The temporary string dies with this statement, so the 63 characters read next must be the
    // object's own copy.
    error.setClassName(std::string(100, 'A').c_str());
    EXPECT_EQ(std::string(error.getClassName()), std::string(63, 'A'));
    error.setErrorCode(0x10000002);
    EXPECT_EQ(error.getErrorCode(), 0x10000002);
}

TEST(PlatformBase, ZkExceptionCarriesWhereItWasRaised) {
    try {
        ZK_THROW("missing setting");
        FAIL();
    } catch (const ZkException& e) {
        EXPECT_EQ(e.getMessage(), "missing setting");
        // TestBody is the method that the TEST macro wraps around this body.
        EXPECT_EQ(e.getFunction(), "TestBody");
        EXPECT_NE(e.getFile().find("BaseTest.cpp"), std::string::npos);
        EXPECT_GT(e.getLine(), 0);
    }
}
