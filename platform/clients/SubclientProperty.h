#pragma once
// Writes one current subclient property (APP_SubClientProp), replacing the
// value it had: 0 or the database code. Names compare without regard to case.
#include <string>

class DBtran;

namespace zk::clients {

int writeSubclientProperty(unsigned long appId, const char* name, const std::string& value, DBtran* tran);
// Removes the property: 0 also when the subclient had none, else the database code.
int removeSubclientProperty(unsigned long appId, const char* name, DBtran* tran);

}  // namespace zk::clients
