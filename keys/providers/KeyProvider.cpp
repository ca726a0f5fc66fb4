/*
 * Holds the settings shared by the concrete providers, replacing an encryption type or key length
 * of zero or less: a row with 0 and 0 gives 3 and 128.
 */
#include "keys/providers/KeyProvider.h"

namespace {
constexpr int kDefaultEncType = 3;  // AES
constexpr int kDefaultKeyLength = 128;
}  // namespace

KeyProvider::KeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                         int useLocalDebug, EvDebug* debug, int type)
    : useLocalDebug(useLocalDebug),
      debug(debug),
      name(std::move(name)),
      encType(encType > 0 ? encType : kDefaultEncType),
      keyLength(keyLength > 0 ? keyLength : kDefaultKeyLength),
      properties(std::move(properties)),
      jobId(jobId),
      type(type) {}
