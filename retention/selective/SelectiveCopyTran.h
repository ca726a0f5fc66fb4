#pragma once
// The transaction a selective-copy write runs in (amhx::CallerOrOwnTran),
// with its start and commit failures logged under the operation's tag.
#include "catalog/access/CallerOrOwnTran.h"
#include "platform/log/EvEvent.h"

class SelectiveCopyTran {
public:
    SelectiveCopyTran(DBtran* caller, EvEvent& log, const char* tag) : m_tran(caller), m_log(log), m_tag(tag) {}
    SelectiveCopyTran(const SelectiveCopyTran&) = delete;
    SelectiveCopyTran& operator=(const SelectiveCopyTran&) = delete;

    bool isOwn() const { return m_tran.own(); }
    DBtran* get() { return m_tran.get(); }

    // 0, or the start's failure code (logged).
    int start() {
        const int rc = m_tran.start();
        if (rc != 0) m_log.Debug(m_tag, "%s: Error starting transaction: %s", m_tag, m_tran.errorText(rc));
        return rc;
    }
    // 0, or the commit's failure code (logged).
    int commit() {
        const int rc = m_tran.commit();
        if (rc != 0) m_log.Debug(m_tag, "%s: Error committing transaction: [%d, %s]", m_tag, rc, m_tran.errorText(rc));
        return rc;
    }
    void rollback() { m_tran.rollback(); }

private:
    amhx::CallerOrOwnTran m_tran;
    EvEvent& m_log;
    const char* m_tag;
};
