#pragma once
// A backup set of a client's agent instance: a row of the backup-set table
// (APP_BackupSetName), read when asked.
#include <string>

class BackupSet {
public:
    explicit BackupSet(unsigned long backupSetId) : m_id(backupSetId) {}

    unsigned long getId() const { return m_id; }
    // The backup set's name: 0 with name, else the database result (100: no
    // such backup set) and name unchanged.
    int getName(std::string& name) const;

private:
    unsigned long m_id;
};
