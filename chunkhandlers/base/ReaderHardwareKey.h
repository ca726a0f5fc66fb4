#pragma once
// A chunk's hardware encryption key made readable for the media agent that
// reads it: the stored key unwrapped and encrypted for the network under that
// media agent's own password.
#include <string>

#include "chunkhandlers/base/AMChunkHandler.h"

// The key for the reader's source media agent: empty when the chunk has none,
// or the password cannot be read or the conversion fails. Without the media
// agent's own password no key goes out: neither the stored text nor a key
// wrapped under an empty password would protect it on the way.
std::string hardwareKeyForReader(AMChunkHandler& handler, const char* storedKey, const AMStreamReaderInfo& reader);
