#pragma once
// The platform's properties queries. Ours answers whether a storage policy
// accepts more subclients with the answer a test scripts (by default: yes,
// code 0) and records the policies asked about.
#include <vector>

class PropertiesQuery {
public:
    // Whether subclients may be associated with the storage policy: true, or
    // false when refused; code says why (or, with true, what the caller
    // should know). The context is not read.
    static bool checkIsStoragePolicyEntityAssociationAllowed(int archGroupId, int& code, void* context);

    // Test hooks: the answer of every later check until cleared, the
    // policies asked about so far, and forgetting both.
    static void scriptAssociationCheck(bool allowed, int code);
    static std::vector<int> askedPolicies();
    static void clearTestHooks();
};
