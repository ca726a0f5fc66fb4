/*
 * Gives AMTarnel::maskPasswordForLogging() pairs of a text and its expected masked form. The
 * string values of certain members become three asterisks, and everything else must come back
 * character for character.
 */
#include <gtest/gtest.h>

#include "cloud/AMTarnel.h"

namespace {

TEST(TarnelLogMask, TheValuesOfEverySecretMemberAreMaskedAndNothingElse) {
    // The text need not be valid JSON: a value with no closing quote is masked to the end. An
    // escaped quote does not end a value, so the secret with \" inside it is replaced whole. A
    // number is left alone, and spaces around the colon stay.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"userName":"u","container":"c"})", R"({"userName":"u","container":"c"})"},
        {R"({"password":"abc"})", R"({"password":"***"})"},
        {R"({"password":""})", R"({"password":"***"})"},
        // "}" fewer than 12 characters after "password", or none at all.
        {"password}", "password}"},
        {R"({"password":1})", R"({"password":1})"},
        {R"({"password"})", R"({"password"})"},
        {"password", "password"},
        {R"(x"password":"ab)", R"(x"password":"***)"},
        {R"({"record":{"userName":"u","password":"p1"},"password" : "p 2",)"
         R"("additionalInformation":{"tarnelCredInfo":{"tarnelToken":"dG9r"},)"
         R"("azureCredInfo":{"certificate":"MIIC","applicationId":"a"}},"secret":"s\"x\\"})",
         R"({"record":{"userName":"u","password":"***"},"password" : "***",)"
         R"("additionalInformation":{"tarnelCredInfo":{"tarnelToken":"***"},)"
         R"("azureCredInfo":{"certificate":"***","applicationId":"a"}},"secret":"***"})"},
        // Names only as whole member names, case and all.
        {R"({"passwordPolicy":"p","Secret":"s","note":"secret"})", R"({"passwordPolicy":"p","Secret":"s","note":"secret"})"},
    };
    // Masking needs no initialised client.
    AMTarnel tarnel;
    for (const auto& [text, masked] : cases) EXPECT_EQ(tarnel.maskPasswordForLogging(text), masked) << text;
}

}  // namespace
