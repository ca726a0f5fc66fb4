/*
 * Releases what one reply entry owns and leaves null pointers, so clearing it again frees nothing.
 */
#include "keys/datakeys/AfileEncKey.h"

void clearEncKeyEntry(ZKA_AfileEncKey_t& entry) {
    std::free(entry.encKey);
    entry = {};
}

void clearEncKeyEntry(ZKA_EncKeyAFiles_t& entry) {
    std::free(entry.encKey);
    std::free(entry.archFileIds);
    entry = {};
}
