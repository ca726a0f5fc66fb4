#pragma once
// The deployment's reserved data: opaque bytes that other server components
// keep in the catalogue, as hex text, without a service object. Stored only
// encrypted under a new master key of the provider that holds the
// password-encryption key's (the built-in provider before there is one).
// Exported under these plain names.
#include <string>

// Replaces the reserved data. 0; 2 for text that is not hex, data too long
// for the catalogue (its encrypted hex text must fit 3072 characters) or a
// catalogue failure; the master-key wrap's code; or the database code of its
// transaction.
extern "C" unsigned setQDCReservedData(const std::string& dataHex);
// The reserved data as hex text. 0; 2 when the catalogue cannot be read; the
// procedure's code (30: none stored); or the master-key unwrap's code.
extern "C" unsigned getQDCReservedData(std::string& dataHex);
