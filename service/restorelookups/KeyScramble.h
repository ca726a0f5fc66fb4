#pragma once
// The keyed permutation under which key texts travel to a media agent for a
// data-server restore, as the media agents undo it: with n the text's length
// and m the password's (a one-character password counts as two equal
// characters), for i from 0 to n - 1 the characters at i and
// ((((i + p) mod m) * n) / m + i / m) mod n are swapped, p being the byte
// value of the password's character at i mod m. It hides nothing by itself:
// the texts are the catalogue's wrapped key texts, and callers never send
// one under an empty password (which would leave it as it is).
#include <string>

namespace amhx::restorelookups {

void scrambleKeyText(std::string& text, const std::string& password);

}  // namespace amhx::restorelookups
