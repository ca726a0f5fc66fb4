#pragma once
// Secrets of the cloud storage service kept in credential records (the
// service token, a container's certificate) are stored enciphered with the
// platform's password encryption, as its text form.
#include <string>

namespace amhx::cloud {

// The stored form of clear: 0, or the encryption's failure code.
unsigned long encipherSecret(const std::string& clear, std::string& stored);
// The clear text of a stored form: 0, or the decryption's failure code.
int decipherSecret(const std::string& stored, std::string& clear);

}  // namespace amhx::cloud
