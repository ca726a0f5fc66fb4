// The documents that handlers hand to procedures are read back as rows of
// whole numbers, and anything else in their place is refused.
#include <gtest/gtest.h>

#include <vector>

#include "catalog/bodies/rows/XmlNumberRows.h"

namespace {

using archmgr::catalog::readXmlNumberRows;
using Rows = std::vector<std::vector<long long>>;

std::optional<Rows> read(const std::string& document) {
    return readXmlNumberRows(document, "List", "Item", {"a", "b"});
}

TEST(XmlNumberRows, EmptyElementsOfTheRootAreReadAsRowsOfTheNamedAttributes) {
    EXPECT_EQ(read("<List/>"), Rows{});
    EXPECT_EQ(read("<?xml version=\"1.0\"?><!-- made by hand --><List>\n  <Item b=\"2\" c=\"x\" a=\"1\"/>\n"
                   "  <Item a=\"-3\" b=\"18446744073709551615\"/></List>"),
              (Rows{{1, 2}, {-3, -1}}))
        << "attributes in the order named, others ignored; an unsigned word above the signed range keeps its bits";
    const char* refused[] = {
        "<List><Item a=\"1\" b=\"2\"/></List><List/>",  // a second root
        "<Other><Item a=\"1\" b=\"2\"/></Other>",          // another root
        "<List><Other a=\"1\" b=\"2\"/></List>",           // another element
        "<List><Item a=\"1\" b=\"2\">3</Item></List>",     // an element that is not empty
        "<List><Item a=\"1\"/></List>",                    // an attribute missing
        "<List><Item a=\"1\" b=\"\"/></List>",             // an empty value
        "<List><Item a=\"1\" b=\"2x\"/></List>",           // not a whole number
        "<List><Item a=\"1\" b=\"18446744073709551616\"/></List>",  // past a 64-bit word
        "<List><Item a=\"1\" b=\"2\"/>",                   // not a whole document
    };
    for (const char* document : refused) EXPECT_FALSE(read(document)) << document;
}

}  // namespace
