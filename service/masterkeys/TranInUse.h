#pragma once
// The transaction a key operation writes in: the caller's, or one of its own
// (amhx::CallerOrOwnTran), with the start and commit failures logged in the
// key operations' own words.
#include "catalog/access/CallerOrOwnTran.h"

namespace amhx::masterkeys {

class TranInUse : public amhx::CallerOrOwnTran {
public:
    using CallerOrOwnTran::CallerOrOwnTran;

    // Starts an own transaction when the caller gave none: 0, or the database
    // code after "Error starting transaction: [%d, %s]".
    int start(EvDebug& log, const char* tag) { return logged(CallerOrOwnTran::start(), log, tag, "starting"); }
    // Commits an own transaction: 0, or the database code after "Error committing transaction: [%d, %s]".
    int commit(EvDebug& log, const char* tag) { return logged(CallerOrOwnTran::commit(), log, tag, "committing"); }

private:
    int logged(int rc, EvDebug& log, const char* tag, const char* step) {
        if (rc != 0) log.Debug(tag, "Error %s transaction: [%d, %s]", step, rc, errorText(rc));
        return rc;
    }
};

}  // namespace amhx::masterkeys
