#pragma once
#include <string>

namespace kmip {

// Sets the reason of a failure and returns false, for functions that answer false with a reason.
inline bool refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

}  // namespace kmip
