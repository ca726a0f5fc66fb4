#pragma once
// A search time as the operator reads it in a miss's message: asctime's form
// of the local time, line feed included.
#include <ctime>
#include <string>

namespace amhx::afilequeries {

inline std::string searchTimeText(time_t when) {
    struct tm local {};
    char text[64] = "";
    localtime_r(&when, &local);
    asctime_r(&local, text);
    return text;
}

}  // namespace amhx::afilequeries
