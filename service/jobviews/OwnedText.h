#pragma once
// A text column that the row owns as a heap text (null when the row carries
// none), copied into a record's own string.
#include <string>

namespace amhx::jobviews {

inline std::string ownedText(const char* text) { return text ? text : ""; }

}  // namespace amhx::jobviews
