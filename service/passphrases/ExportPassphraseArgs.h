#pragma once
// What a pass-phrase export hands to clients.
#include <string>
#include <vector>

#include "keys/providers/MasterKeyRecords.h"

struct ExportPassphraseArgs_t {
    std::string passphrase;                  // every byte is digested
    std::string fileName;                    // appended to each client's folder (its path)
    std::vector<PassphraseClient_t> clients; // in the order they are asked
};
