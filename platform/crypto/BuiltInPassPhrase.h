#pragma once
// The built-in pass-phrases are kept in key files, never in the code. The
// first protects built-in master keys and the default form of clients' RSA
// private keys; it is read from the file named by the setting
// "Security"/"BUILTIN_PASSPHRASE_FILE", by default builtin-passphrase.key in
// the data folder. The second protects the alternative form of a client's
// private key that synthetic-full jobs open when the user's pass-phrase is
// not given; its file is "Security"/"SYNTHFULL_PASSPHRASE_FILE", by default
// synthfull-passphrase.key in the data folder. tools/write_builtin_passphrase.py
// creates both with mode 0600. A file must be a plain file of the process's
// user that nobody else may read or write; a line end after the text is
// dropped. Nothing of them is ever logged.
#include <string>

namespace zk::crypto {

std::string builtInPassPhrasePath();
std::string syntheticFullPassPhrasePath();
// The pass-phrase; throws ZkException when the file is missing, untrusted or empty.
std::string readBuiltInPassPhrase();
std::string readSyntheticFullPassPhrase();

}  // namespace zk::crypto
