#pragma once
// Policy and copy records go to their callers without the owned description
// text: the caller's pointer stays null, so it owns nothing to free.
#include <cstdlib>

namespace amhx::policy {

template <class Record>
void copyWithoutDescription(Record& to, const Record& from) {
    to = from;
    std::free(to.description);
    to.description = nullptr;
}

}  // namespace amhx::policy
