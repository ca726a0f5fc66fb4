#pragma once
// The installed-software database: the release of a client's software.
#include <array>
#include <string>

class DBtran;

class ZkInstallManagerDBReader {
public:
    explicit ZkInstallManagerDBReader(DBtran* tran = nullptr) : m_tran(tran) {}

    // The release of the client's software as text (its release id in
    // decimal; client 2 is the central server). The other two numbers do not
    // change the answer. 0, or the database result (100 for an unknown client).
    int GetHXReleaseVersion(unsigned long clientId, unsigned long, unsigned long, std::string& text);
    // The three numbers of the last release asked for in this process: the
    // two the answer does not depend on would otherwise go unseen by tests.
    static std::array<unsigned long, 3> lastAsked();

private:
    DBtran* m_tran;
};
