#pragma once
// The operating-system table of the installed-software database
// (simOperatingSystem): osFamily 1 is Windows, 2 Unix.
class DBtran;

class ZKSimOperatingSystem {
public:
    explicit ZKSimOperatingSystem(DBtran* tran = nullptr) : m_tran(tran) {}
    ~ZKSimOperatingSystem() = default;

    // 0 with the answer, or the database result (100 for an unknown id).
    int IsUnix(int osId, bool& isUnix);
    int IsWindows(int osId, bool& isWindows);

private:
    int family(int osId, long long& family);

    DBtran* m_tran;
};
