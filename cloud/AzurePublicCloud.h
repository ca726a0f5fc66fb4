#pragma once
// Endpoints of the Azure public cloud: the defaults of a credential document
// that names none, and the blob storage host suffix of a container's mount path.
namespace amhx::cloud {

inline constexpr const char* kActiveDirectoryEndpoint = "https://login.microsoftonline.com/";
inline constexpr const char* kBlobStorageHostSuffix = "blob.core.windows.net";
inline constexpr const char* kResourceManagerEndpoint = "https://management.azure.com/";

}  // namespace amhx::cloud
