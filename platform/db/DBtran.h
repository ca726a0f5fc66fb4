#pragma once
// A catalogue transaction: writes run in BEGIN IMMEDIATE transactions on the
// transaction's own connection; the wrappers built on it use that connection.
// A transaction still open when the object goes is rolled back.
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/db/DBResult.h"

class DBtable;

namespace zk::db {
class Connection;
class ConnectionLease;
}

class DBtran {
public:
    explicit DBtran(bool = false);
    ~DBtran();
    DBtran(const DBtran&) = delete;
    DBtran& operator=(const DBtran&) = delete;

    int startTran();
    int commitTran(bool = false);
    int rollbackTran();
    bool isActive() const { return m_active; }

    // Enrols a wrapper (under DBtable::DBCriticalSection); may throw.
    void addObject(DBtable* table);
    void removeObject(DBtable* table);

    const char* getErrorStr(int code);

    // Whether a transaction that this thread started is open: it holds the
    // catalogue's one write lock, for which a connection of its own that this
    // thread asked for it would wait in vain.
    static bool openOnThisThread();

    // The transaction's connection, opened on first use; null with code set.
    zk::db::Connection* connection(int& code, std::string& error);

private:
    int fail(int code, const std::string& text);
    void endForWrappers();
    void setActive(bool active);

    std::unique_ptr<zk::db::ConnectionLease> m_lease;
    bool m_active = false;
    std::thread::id m_thread;  // the thread that started it
    std::set<DBtable*> m_objects;
    std::string m_errorText;
    int m_errorCode = 0;
};
