#pragma once
// The stored form of a data key (its key-wrapped hex) as the catalogue's key
// columns hold it. A text that would not fit is refused: a cut text is a lost key.
#include <cstddef>
#include <string>

#include "keys/providers/KeyLog.h"
#include "platform/crypto/ZkcBucket.h"

constexpr size_t kStoredKeyTextMax = 1024;  // characters of a key column

// false (logged under tag) when the text cannot be made or would be longer
// than maxChars (a key column by default).
bool storedKeyText(KeyLog& log, const char* tag, const ZkcBucket& key, std::string& text,
                   size_t maxChars = kStoredKeyTextMax);
