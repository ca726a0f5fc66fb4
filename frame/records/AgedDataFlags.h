#pragma once
// The bits of a look-up request's flags that choose whether aged data is
// included: without the choice bit the server's include-aged-data option
// decides.
#include <cstdint>

namespace amhx {

constexpr uint64_t kAgedDataChoiceGiven = 0x8;
constexpr uint64_t kIncludeAgedData = 0x10;

}  // namespace amhx
