#pragma once
// Reading a provider row's settings into ProviderProperties: the Properties
// record, and for AWS KMS the shared-credentials file when the record names
// no account.
#include <string>

#include "keys/providers/KeyLog.h"
#include "keys/providers/ProviderProperties.h"

// Copies the record of the XML text into properties. false (logged) when the
// text is not such a record or its account password cannot be decrypted.
bool readPropertiesRecord(int keyProviderId, const std::string& providerName, const std::string& xml,
                          ProviderProperties& properties, KeyLog& log);

// The AWS account of profile properties.configFile in the file named by
// AWS_SHARED_CREDENTIALS_FILE. false (logged) when something is missing.
bool readAwsSharedCredentials(ProviderProperties& properties, KeyLog& log);
