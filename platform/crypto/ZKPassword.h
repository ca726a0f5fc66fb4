#pragma once
// Passwords kept in the catalogue (client, media, control-host and similar
// logins) are stored enciphered: AES-256-GCM under the deployment's password
// key, as the text "ZKP1:" followed by the hex of nonce, cipher text and tag.
//
// The key is 32 random bytes in a key file named by the setting
// "Security"/"PASSWORD_KEY_FILE", by default password.key in the data folder
// ($HOME/.local/share/archmgr, /var/lib/archmgr without a home folder). The
// first encipher on a catalogue records there that it holds enciphered
// passwords. A missing key file is created with mode 0600 by an encipher on a
// catalogue without that record; otherwise (and always to decipher) a
// missing key is kNoKey with an error log line naming the file. A key file
// that others may read or write, or that is not a plain file of the owner, is
// refused. Neither the key nor a password is ever logged.
#include <cstddef>
#include <string>

class ZKPassword {
public:
    static constexpr int kOk = 0;
    static constexpr int kNoKey = 1;         // the key file cannot be made, read or trusted
    static constexpr int kBadText = 2;       // not a stored password of this form
    static constexpr int kCipherFailed = 3;  // the cipher failed, or the text was altered

    // The stored form of a password: kOk with stored set, else a failure code.
    static int encrypt(const std::string& clear, std::string& stored);
    // The password of a stored form: kOk with clear set, else a failure code.
    static int decrypt(const std::string& stored, std::string& clear);

    static constexpr int kAreaTooSmall = 4;  // the stored form does not fit the caller's area

    // The stored form of a password written into a caller's area of length
    // bytes, followed by a zero byte (the form holds none); length becomes the
    // form's length. False on failure, whose code getLastError gives.
    static bool encryptV5(const std::string& clear, char* area, size_t& length);
    // The failure code of this thread's last failed encryptV5.
    static unsigned long getLastError();

    // The key file in use (the setting, else the default).
    static std::string keyFilePath();
};
