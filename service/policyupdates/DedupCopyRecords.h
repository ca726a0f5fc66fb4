#pragma once
// Argument and result records of the configuration of a copy's dedup store.
#include <string>

class DBtran;

struct SetDedupCopyArgs_t {
    int copyId = 0;
    int mediaAgentClientId = 0;  // client id of the media agent that hosts the store
    std::string storePath;       // path of every sub-store on the media agent
    std::string storePath2;      // the caller's further dedup texts, not read
    std::string storePath3;
    int numSubStores = 0;
    DBtran* tran = nullptr;      // the caller's transaction, or null
};

struct SetDedupCopyRet_t {};
