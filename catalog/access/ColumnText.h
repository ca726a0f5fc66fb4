#pragma once
// A text into a fixed-width column of a catalogue record, cut at the column's
// width and terminated. Callers check the width first where a cut text would
// be wrong.
#include <cstring>
#include <string>

namespace amhx {

template <size_t N>
void copyText(char (&column)[N], const std::string& text) {
    std::strncpy(column, text.c_str(), N - 1);
    column[N - 1] = '\0';
}

}  // namespace amhx
