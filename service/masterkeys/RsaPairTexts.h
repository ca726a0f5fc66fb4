#pragma once
// The stored texts of a copy's or a company's RSA key pair, and the check that
// they fit their columns: a private-key text cut by its column could never be
// opened again, so an over-long text is refused instead of stored.
#include <cstddef>
#include <string>

#include "frame/records/Status.h"

class AMEncryption;
class DBtran;
class EvDebug;

namespace amhx::masterkeys {

// Widths of PubKey, PriKey and MasterKeyId in ArchCopyEncProperties and ArchCompanyEncProperties.
constexpr size_t kPublicKeyWidth = 2048;
constexpr size_t kPrivateKeyWidth = 3072;
constexpr size_t kMasterKeyIdWidth = 2048;

constexpr int kStatusPairGeneration = 166;
constexpr int kStatusPublicKeyWrap = 171;
constexpr int kStatusNoKeyProvider = 184;
constexpr int kStatusBuiltInAtCompany = 186;  // a company's keys never come from the built-in provider

struct RsaPairTexts {
    std::string publicKey;    // wrapped, as hex
    std::string privateKey;   // under the master key, as the master-key wrap gives it
    std::string masterKeyId;
    int encType = 0;
};

// The owner of a pair in the lines: "copy" or "company", and its id.
struct PairOwner {
    const char* word;
    int id;
    int entityType;
};

// Makes a 3072-bit pair and its texts under a new master key of the provider,
// which reads the owner's rows on tran, so that an owner written in tran and
// not yet committed (a copy being created) is found: 0, 166 (generation threw), 171 (public-key wrap threw), 2 (a text longer
// than its column) or the master-key wrap's code; each logged under tag.
// A master key that no row will name must not stay at its provider: it is
// revoked at once when a later step here fails, and after a rollback of tran,
// the transaction the texts are to be stored on (none: the caller revokes it
// with revokePairMasterKey when its write fails).
int makeRsaPairTexts(AMEncryption& enc, EvDebug& log, const char* tag, const PairOwner& owner, int keyProviderId,
                     DBtran* tran, RsaPairTexts& out);

// Revokes the master key of texts that were not stored.
void revokePairMasterKey(AMEncryption& enc, const PairOwner& owner, int keyProviderId, const RsaPairTexts& texts);

// Whether the texts fit their columns (an empty public key is not checked); logs when not.
bool keyTextsFit(EvDebug& log, const char* tag, const PairOwner& owner, const RsaPairTexts& texts);

}  // namespace amhx::masterkeys
