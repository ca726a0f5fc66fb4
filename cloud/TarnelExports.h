#pragma once
// The exported plain function of the cloud storage service client.
#include <string>

// Stores the deployment's credential of the cloud storage service from its
// JSON document: 0, or the failure code of AMTarnel::saveTarnelCredentials.
extern "C" int saveTarnelCredentials(const std::string& json);
