#pragma once
// The credential manager's look-up of a credential record (catalogue table
// APP_CredentialRecord): its user name, its password and additional
// information as stored (enciphered where they hold secrets), its record type
// and flags.
#include <string>

class DBtran;

struct CredentialRecordFields {
    std::string userName;
    std::string password;        // enciphered
    std::string additionalInfo;  // XML of App::AdditionalCredInfo
    int recordType = 0;
    int flags = 0;
};

class CredentialMgrHelper {
public:
    // Entity kind 0 names the credential record itself: the association id
    // is its id. 0 with the record's fields; 100 when there is no such record
    // (or the kind is another); else the database's result.
    static int getCredentialsFromAssocIdForEntity(int entityKind, int assocId, CredentialRecordFields& fields,
                                                  DBtran* tran = nullptr);
};
