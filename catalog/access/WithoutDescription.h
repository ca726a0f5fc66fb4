#pragma once
// Policy and copy records go to their callers without the owned description
// text: the caller's pointer stays null, so it owns nothing to free. A policy
// record also goes without its media password: none of the whole-row readers'
// callers uses it, and the policy information reader alone hands it out,
// deciphered, to the callers that ask for it.
#include <cstdlib>
#include <cstring>

#include "Db/Tbl/archGroup.h"

namespace amhx {

template <class Record>
void copyWithoutDescription(Record& to, const Record& from) {
    to = from;
    std::free(to.description);
    to.description = nullptr;
}

inline void copyPolicyForCaller(ArchGroup_t& to, const ArchGroup_t& from) {
    copyWithoutDescription(to, from);
    std::memset(to.mediaPassword, 0, sizeof to.mediaPassword);
}

}  // namespace amhx
