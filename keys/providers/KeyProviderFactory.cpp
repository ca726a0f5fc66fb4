// KeyProvider::getProviderInstance: the provider object of a catalogue row.
#include "Db/Tbl/ArchEncKeyProvider.h"
#include "keys/providers/AWSKeyProvider.h"
#include "keys/providers/AzureKeyProvider.h"
#include "keys/providers/KMIPKeyProvider.h"
#include "keys/providers/KeyProvider.h"
#include "keys/providers/PassphraseKeyProvider.h"
#include "keys/providers/ProviderPropertiesReader.h"
#include "keys/providers/ZKKeyProvider.h"

namespace {

constexpr const char* kOperation = "getProviderInstance";

using Maker = KeyProvider* (*)(const ArchEncKeyProvider_t& row, ProviderProperties properties, int jobId,
                               int useLocalDebug, EvDebug* debug);

// Gives each provider class a plain function of one signature, so the table below can hold them
// side by side. A class used here must have a constructor taking these seven arguments in this
// order; the type number is not among them.
template <class Provider>
KeyProvider* make(const ArchEncKeyProvider_t& row, ProviderProperties properties, int jobId, int useLocalDebug,
                  EvDebug* debug) {
    return new Provider(row.KeyProviderName, row.EncType, row.EncKeyLength, std::move(properties), jobId,
                        useLocalDebug, debug);
}

// Every valid type with the maker of its provider.
const struct {
    int type;
    Maker make;
} kProviders[] = {
    {KeyProvider::kBuiltIn, &make<ZKKeyProvider>},
    {KeyProvider::kKmip, &make<KMIPKeyProvider>},
    {KeyProvider::kAwsKms, &make<AWSKeyProvider>},
    {KeyProvider::kAzureKeyVault, &make<AzureKeyProvider>},
    {KeyProvider::kPassphrase, &make<PassphraseKeyProvider>},
};

}  // namespace

KeyProvider* KeyProvider::getProviderInstance(int keyProviderId, int jobId, int useLocalDebug, EvDebug* debug,
                                              DBtran* tran) {
    KeyLog log(jobId, useLocalDebug, debug);
    ArchEncKeyProvider table(tran);
    // Applies only without a transaction; with one, the table object is left as constructed on it.
    if (tran == nullptr) table.setIsolationType(4);
    table.setWhere("keyProviderId = %d", keyProviderId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        log.write(kOperation, "Error: Falied to get encryption key provider [%d] info from DataBase. ErrorCode [%d].",
                  keyProviderId, rc);
        return nullptr;
    }
    // A reference into table's own data, so table has to stay alive until the provider has been
    // made from the row.
    const ArchEncKeyProvider_t& row = *table.getDataPtr();

    // A row without Properties has empty settings, and never reads the AWS shared credentials.
    ProviderProperties properties;
    // Null and empty text are treated alike.
    if (row.Properties && *row.Properties) {
        if (!readPropertiesRecord(keyProviderId, row.KeyProviderName, row.Properties, properties, log))
            return nullptr;
        // The shared credentials are a fallback: they are read only for an AWS row whose
        // properties give no access key id.
        if (row.KeyProviderType == kAwsKms && properties.accessKeyId.empty() &&
            !readAwsSharedCredentials(properties, log))
            return nullptr;
    }

    // The type is checked last, so a row with unreadable properties fails on those first.
    // Properties are moved at most once, as the first match returns. Type 5, for example, has no
    // entry and ends in the error below.
    for (const auto& provider : kProviders) {
        if (provider.type == row.KeyProviderType)
            return provider.make(row, std::move(properties), jobId, useLocalDebug, debug);
    }
    log.write(kOperation, "Error: Invalid key provider type [%d] for provider [%s].", row.KeyProviderType,
              row.KeyProviderName);
    return nullptr;
}
