#pragma once
// The built-in pass-phrase, which protects built-in master keys (and the
// default form of RSA private keys), is kept in a key file named by the
// setting "Security"/"BUILTIN_PASSPHRASE_FILE", by default
// builtin-passphrase.key in the data folder. tools/write_builtin_passphrase.py
// creates it with mode 0600. The file must be a plain file of the process's
// user that nobody else may read or write; a line end after the text is
// dropped. Nothing of it is ever logged.
#include <string>

namespace zk::keys {

std::string builtInPassPhrasePath();
// The pass-phrase; throws ZkException when the file is missing, untrusted or empty.
std::string readBuiltInPassPhrase();

}  // namespace zk::keys
