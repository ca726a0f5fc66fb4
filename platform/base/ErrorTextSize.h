#pragma once
// The buffer that a platform error or event text is written into
// (ArchBaseError::getEventText, MMS2BaseError::getLastError and
// getErrorStringForCode): a longer text is cut to it.
constexpr int kErrorTextSize = 2048;
