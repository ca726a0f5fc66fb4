#pragma once
// A family's record as one text, "name=value" per column in the family's
// order, so that a test compares a whole read row at once and a value that
// landed in a neighbouring column shows. An owned text that is null reads
// "null", apart from an empty one.
#include <string>

#include "platform/db/ZKDBFamilyDesc.h"

namespace zk::test {

template <class Record>
std::string recordText(const ZKDBFamilyDesc& family, const Record& record) {
    const auto* memory = reinterpret_cast<const unsigned char*>(&record);
    std::string text;
    for (int i = 0; i < family.columnCount; ++i) {
        const ZKDBColumn& c = family.columns[i];
        const unsigned char* cell = memory + c.offset;
        std::string value;
        switch (c.letter) {
            case 'i': value = std::to_string(*reinterpret_cast<const int*>(cell)); break;
            case 'b':
            case 'x': value = std::to_string(*reinterpret_cast<const long long*>(cell)); break;
            case 'f': value = std::to_string(*reinterpret_cast<const float*>(cell)); break;
            case 't': value = "(time)"; break;
            default:
                if (c.size) {
                    value = "'" + std::string(reinterpret_cast<const char*>(cell)) + "'";
                } else {
                    const char* owned = *reinterpret_cast<char* const*>(cell);
                    value = owned ? "'" + std::string(owned) + "'" : "null";
                }
        }
        text += (text.empty() ? "" : " ") + std::string(c.name) + "=" + value;
    }
    return text;
}

}  // namespace zk::test
