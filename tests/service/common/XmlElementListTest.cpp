/*
 * Checks the XML text an element list renders, with a childless element closing itself and
 * attribute values escaped on the way in.
 */
#include <gtest/gtest.h>

#include "catalog/access/XmlElementList.h"

namespace {

TEST(XmlElementList, ElementsStandCompactlyInsideTheRoot) {
    amhx::XmlElementList list("AFileList");
    // The document is read before anything is added and again afterwards, so rendering must leave
    // the list open for more elements.
    EXPECT_EQ(list.document(), "<AFileList></AFileList>");
    list.add("AFile", {{"archFileId", "10"}, {"quadrelId", "2"}});
    list.add("Empty", {});
    EXPECT_EQ(list.document(), "<AFileList><AFile archFileId=\"10\" quadrelId=\"2\"/><Empty/></AFileList>");
}

// No value can close its attribute or open markup; white space other than a
// blank survives a reader's normalisation.
TEST(XmlElementList, ValuesAreEscaped) {
    const struct {
        const char* value;
        const char* escaped;
    } cases[] = {
        {"plain text 12", "plain text 12"},
        {"a&b", "a&amp;b"},
        {"<x/>", "&lt;x/&gt;"},
        {"\"/><Evil a=\"", "&quot;/&gt;&lt;Evil a=&quot;"},
        {"it's", "it&apos;s"},
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    // Each value goes through xmlEscaped alone and through add(), which has to escape by the same
    // rules. Text that already looks escaped is escaped again, "&amp;" to "&amp;amp;", so a reader
    // gets back exactly the input.
    for (const auto& c : cases) {
        EXPECT_EQ(amhx::xmlEscaped(c.value), c.escaped) << c.value;
        amhx::XmlElementList list("R");
        list.add("E", {{"v", c.value}});
        EXPECT_EQ(list.document(), std::string("<R><E v=\"") + c.escaped + "\"/></R>");
    }
}

}  // namespace
