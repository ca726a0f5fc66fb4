#pragma once
// Key providers and pass-phrase access modes as the catalogue's key columns
// hold them.
namespace archmgr::catalog::values {

constexpr int kBuiltInProvider = 1;  // key provider id: the archive manager's own keys
constexpr int kUserPassPhrase = 1;   // restore access: the user's pass-phrase opens the client's private key
constexpr int kEncRSAClient = 0x1;   // encRSA: the client's public key wraps the data key

}  // namespace archmgr::catalog::values
