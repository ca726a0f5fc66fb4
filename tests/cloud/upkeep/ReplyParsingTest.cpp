// The usage and secrets replies turned into the XML that the catalogue write takes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cloud/TarnelSecret.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "tests/cloud/upkeep/UpkeepFixture.h"

namespace zk::test::upkeep {
namespace {

using ReplyParsingTest = UpkeepFixture;

TEST_F(ReplyParsingTest, UsageReplies) {
    // Sizes cover the whole unsigned 64-bit range: 18446744073709551615 is 2^64 - 1 and must come
    // through unchanged, while -1 is refused. A device id given as text is refused as well. An
    // empty list is valid and yields an empty Devices element, unlike a missing list, which gives
    // 2.
    const struct {
        const char* reply;
        int status;
        const char* xml;
    } cases[] = {
        {R"({"containers":[{"deviceId":7,"size":1024}]})", 0,
         R"(<Devices><device deviceId="7" usedSpace="1024" /></Devices>)"},
        {R"({"containers":[{"deviceId":7,"size":0},{"deviceId":8,"size":18446744073709551615}]})", 0,
         R"(<Devices><device deviceId="7" usedSpace="0" /><device deviceId="8" usedSpace="18446744073709551615" /></Devices>)"},
        {R"({"containers":[]})", 0, "<Devices></Devices>"},
        {"containers", 189, ""},
        {"{}", 2, ""},
        {R"({"containers":{"deviceId":7}})", 2, ""},
        {R"({"containers":[{"deviceId":7,"size":-1}]})", 2, ""},
        {R"({"containers":[{"deviceId":"7","size":1}]})", 2, ""},
    };
    for (const auto& c : cases) {
        AMTarnel client;
        // The capture belongs to the fixture and outlives each case, so lines of the previous
        // reply have to go before this one is judged.
        log.clear();
        std::string xml;
        EXPECT_EQ(client.parseUsageJSON(c.reply, xml), c.status) << c.reply;
        EXPECT_EQ(xml, c.xml) << c.reply;
        // The comparison works both ways: the line must be there for status 2 and must be absent
        // for 0 and 189.
        EXPECT_EQ(log.contains("Error: Invalid response received [" + std::string(c.reply) + "]"), c.status == 2)
            << c.reply;
        if (c.status == 189) {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// The credential ids and deciphered passwords of a credentials XML, in order.
std::vector<std::pair<std::string, std::string>> credentialsOf(const std::string& xml) {
    std::vector<std::pair<std::string, std::string>> found;
    // The raw string needs the delimiter "re" because the pattern itself contains )" after a
    // group, which would end a plain raw string early.
    const std::regex element(R"re(<credential credentialId="(\d+)" password="([^"]*)" />)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
        std::string clear;
        // A password that cannot be deciphered fails the test here but is still listed, so the
        // number of results stays equal to the number of elements.
        EXPECT_EQ(amhx::cloud::decipherSecret((*it)[2].str(), clear), 0);
        found.emplace_back((*it)[1].str(), clear);
    }
    return found;
}

TEST_F(ReplyParsingTest, SecretsAreDecodedEncipheredAndListedInReplyOrder) {
    // The second secret has a quote, '<', '&' and the byte 1, which would upset the XML if written
    // as they are. Its length of 7 counts s, quote, e, <, c, & and that byte.
    const std::string first = "first-secret", second = std::string("s\"e<c&\x01", 7);
    extraSecrets = {first, second, ZKCloudAuthLib::base64encode(first), ZKCloudAuthLib::base64encode(second)};
    AMTarnel client;
    std::string xml;
    // Entries 2 and 3 of extraSecrets are the Base64 forms of the two secrets, so changing the
    // order of that list changes the reply.
    ASSERT_EQ(client.parseAppSecretJSON(R"({"applications":[{"credentialId":70,"secret":")" + extraSecrets[2] +
                                            R"("},{"credentialId":80,"secret":")" + extraSecrets[3] + R"("}]})",
                                        xml),
              0);
    // The pattern must match the whole text: exactly two credential elements inside one
    // Credentials element and nothing around them.
    EXPECT_TRUE(std::regex_match(xml, std::regex("<Credentials>(<credential [^>]*/>){2}</Credentials>"))) << xml;
    EXPECT_EQ(credentialsOf(xml), (std::vector<std::pair<std::string, std::string>>{{"70", first}, {"80", second}}));
}

TEST_F(ReplyParsingTest, ASecretThatCannotBeEncipheredStopsTheList) {
    const std::string tooLong(1200, 'k');  // its stored form does not fit the 2048-byte area
    extraSecrets = {"short-secret", ZKCloudAuthLib::base64encode("short-secret"),
                    ZKCloudAuthLib::base64encode(tooLong)};
    AMTarnel client;
    std::string xml;
    EXPECT_EQ(client.parseAppSecretJSON(R"({"applications":[{"credentialId":70,"secret":")" + extraSecrets[1] +
                                            R"("},{"credentialId":80,"secret":")" + extraSecrets[2] + R"("}]})",
                                        xml),
              2);
    // On failure the output keeps the element finished before the error, without the enclosing
    // Credentials element. Callers therefore have to go by the return code and not by whether the
    // text is empty. Calling rfind with position 0 tests for a prefix.
    EXPECT_EQ(xml.rfind("<credential credentialId=\"70\"", 0), 0u) << xml;
    EXPECT_EQ(xml.find("Credentials"), std::string::npos);
    EXPECT_EQ(credentialsOf(xml).size(), 1u);
    EXPECT_TRUE(log.contains("Error: Failed to encrypt password. ErrorCode[4]"));
}

TEST_F(ReplyParsingTest, SecretsRepliesOfAnotherForm) {
    // When the list is missing, the reply is logged with the value of its secret replaced by ***.
    // A secret that is not Base64 is reported by its credential id alone, without the text. A null
    // line means that nothing at all may be logged.
    const struct {
        const char* reply;
        int status;
        const char* line;
    } cases[] = {
        {"applications:[]", 189, nullptr},
        {R"({"applicationz":[],"secret":"c2VjcmV0"})", 2,
         R"(Error: Invalid response received [{"applicationz":[],"secret":"***"}])"},
        {R"({"applications":[{"credentialId":70}]})", 2, "Error: Invalid response received"},
        {R"({"applications":[{"credentialId":70,"secret":"not base64!"}]})", 2,
         "Error: The secret of credential [70] is not Base64."},
    };
    for (const auto& c : cases) {
        AMTarnel client;
        log.clear();
        std::string xml;
        EXPECT_EQ(client.parseAppSecretJSON(c.reply, xml), c.status) << c.reply;
        // No element was finished in these cases, so the output stays empty, in contrast to a list
        // that fails at its second entry.
        EXPECT_EQ(xml, "");
        if (c.line)
            EXPECT_TRUE(log.contains(c.line)) << c.reply;
        else
            EXPECT_TRUE(log.lines().empty());
    }
    extraSecrets = {"c2VjcmV0", "not base64!"};
}

}  // namespace
}  // namespace zk::test::upkeep
