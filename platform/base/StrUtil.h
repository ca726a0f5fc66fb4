#pragma once
#include <strings.h>

// Case-insensitive comparison: negative, 0 or positive.
inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
