// The key cryptography: known answers of SHA-256, HMAC-SHA-256, AES key wrap
// and CRC-32, and round trips of the forms of ours.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/base/ZkException.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/crypto/ZkcKeyWrap.h"
#include "platform/files/FXFile.h"
#include "platform/settings/DataFolder.h"
#include "platform/settings/Settings.h"

namespace {

ZkcBucket hex(const std::string& text) { return Zkc::hex2bin(text); }
ZkcBucket bytes(const std::string& text) { return ZkcBucket(text.data(), text.size()); }

// Key texts are wrapped under a key drawn from the deployment's built-in
// pass-phrase file: each test gets a file of its own.
class ZkcKeyTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/archmgr-zkc-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_folder = name;
        usePassPhrase("0123456789abcdef");
    }
    void TearDown() override {
        zk::settings::erase("Security", "BUILTIN_PASSPHRASE_FILE");
        std::filesystem::remove_all(m_folder);
    }
    void usePassPhrase(const std::string& text) {
        // Each call writes a new file, "1.key", then "2.key", and points the setting at it. A test
        // can so change the deployment's pass-phrase midway.
        const std::string path = m_folder + "/" + std::to_string(++m_files) + ".key";
        ASSERT_EQ(FXFile::WritePrivate(path, text + "\n").error, 0);
        zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", path);
    }

    std::string m_folder;
    int m_files = 0;
};

TEST(Zkc, Sha256AndHmacKnownAnswers) {
    struct Case {
        const char* key;  // hex; null for a plain digest
        std::string data;
        const char* digest;
    } cases[] = {
        {nullptr, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {nullptr, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"4a656665", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    };
    for (const Case& c : cases) {
        ZkcSHA256 hash;
        // Without a key the object gives a plain SHA-256 digest, with one an HMAC.
        if (c.key) hash.setKey(hex(c.key));
        // Added in two pieces: the digest covers both.
        hash.addData(c.data.substr(0, c.data.size() / 2));
        // "abc" is split at 3 / 2 = 1 into "a" and "bc"; the empty text gives two empty pieces,
        // which must not change the digest.
        hash.addData(c.data.substr(c.data.size() / 2));
        EXPECT_EQ(Zkc::bin2hex(hash.finish()), c.digest) << c.data;
        // finish starts the object over, keyed as it was.
        hash.addData(c.data);
        EXPECT_EQ(Zkc::bin2hex(hash.finish()), c.digest) << c.data;
    }
}

// The wrapping keys have 16, 24 and 32 bytes, one for each AES key size. A wrapped key is 8 bytes
// longer than the key itself: 16 bytes become 24, and 32 become 40.
TEST(Zkc, AesKeyWrapKnownAnswers) {
    struct Case {
        const char* kek;
        const char* key;
        const char* wrapped;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "96778b25ae6ca435f92b5b97c050aed2468ab8a17ad84e5d"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f",
         "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"},
    };
    for (const Case& c : cases) {
        auto cipher = Zkc::createCipher(ZkcBlockCipher::kAes);
        ASSERT_NE(cipher, nullptr);
        cipher->setKey(hex(c.kek));
        ZkcKeyWrap wrap(*cipher);
        EXPECT_EQ(Zkc::bin2hex(wrap.wrap(hex(c.key))), c.wrapped);
        EXPECT_EQ(Zkc::bin2hex(wrap.unWrap(hex(c.wrapped))), c.key);
    }
}

TEST(Zkc, KeyWrapRefusesWhatItCannotTake) {
    auto cipher = Zkc::createCipher(ZkcBlockCipher::kAes);
    // Two bytes are no AES key size. The refused call must leave the cipher without a key, which
    // the wrap attempt below relies on.
    EXPECT_THROW(cipher->setKey(hex("0011")), ZkException);
    ZkcKeyWrap noKey(*cipher);
    EXPECT_THROW(noKey.wrap(hex("00112233445566778899aabbccddeeff")), ZkException);
    cipher->setKey(hex("000102030405060708090a0b0c0d0e0f"));
    ZkcKeyWrap wrap(*cipher);
    // 8 bytes are a multiple of 8, so only the minimum length can refuse them. The 17 bytes of the
    // next line pass the minimum and fail on the multiple.
    EXPECT_THROW(wrap.wrap(hex("0011223344556677")), ZkException);  // shorter than 16 bytes
    EXPECT_THROW(wrap.wrap(hex("00112233445566778899aabbccddeeff00")), ZkException);  // not a multiple of 8
    // Under another key the integrity check fails.
    EXPECT_THROW(wrap.unWrap(hex("28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326")), ZkException);
    // Only AES is made.
    for (int type : {1, 2, 4, 5, 6, 8}) EXPECT_EQ(Zkc::createCipher(type), nullptr) << type;
}

TEST(Zkc, HexAndCrc32) {
    // Digits are read in either case and written in lower case, so a round trip may change the
    // text but not the bytes.
    EXPECT_EQ(Zkc::bin2hex(hex("00FFa5")), "00ffa5");
    EXPECT_TRUE(Zkc::hex2bin("").empty());
    // An odd number of digits, a bad second digit, and no valid digit at all.
    for (const char* bad : {"0", "0g", "zz"}) EXPECT_THROW(Zkc::hex2bin(bad), ZkException) << bad;
    // The well-known check value of CRC-32 for these nine digits.
    EXPECT_EQ(Zkc::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Zkc::crc32("", 0), 0u);
}

TEST_F(ZkcKeyTexts, WrappedKeysRoundTripAndStrangersAreRefused) {
    // The lengths 0, 1 and 32 cover a key with no bytes, one that does not fill a block, and one
    // that ends on a block boundary. The length in the header lets each come back exactly.
    for (const std::string& key : {std::string(), std::string("k"), std::string(32, '\x7f')}) {
        for (bool flag : {false, true}) {
            const std::string text = Zkc::wrapKeyToHex(bytes(key), flag);
            EXPECT_EQ(Zkc::unWrapKey(text), bytes(key));
            EXPECT_EQ(Zkc::unWrapKey(text.c_str()), bytes(key));
        }
    }
    std::string text = Zkc::wrapKeyToHex(bytes("a data key"), false);
    std::string altered = text;
    // Two digits make a byte, so digit 20 lies in byte 10, past the 8-byte header: this damages
    // the wrapped body, while the withByte cases damage the header.
    altered[20] = altered[20] == '0' ? '1' : '0';
    // The header's second magic byte, form, flag, and a length that still fits the body's blocks.
    auto withByte = [&text](size_t at, const char* digits) { return std::string(text).replace(2 * at, 2, digits); };
    // The header, byte by byte: 5a 57 is the magic, 02 the form, 00 the flag, and the last bytes
    // hold the key's length, 0a for the 10 characters of "a data key". The replacements below
    // depend on this layout, so it is checked first. Setting byte 7 to 0b claims 11 bytes, which
    // the same number of blocks could hold, so block count alone cannot reveal it.
    ASSERT_EQ(text.substr(0, 16), "5a5702000000000a");
    for (const std::string& bad : {std::string(""), std::string("00112233"), altered, text.substr(0, text.size() - 2),
                                   text + "00", std::string("not hex"), withByte(1, "58"), withByte(2, "03"),
                                   withByte(3, "02"), withByte(7, "0b")})
        EXPECT_THROW(Zkc::unWrapKey(bad), ZkException) << bad;
    // The cast selects the const char* overload, which has to throw on null.
    EXPECT_THROW(Zkc::unWrapKey(static_cast<const char*>(nullptr)), ZkException);
}

TEST_F(ZkcKeyTexts, KeyTextsOpenOnlyUnderTheirDeploymentsKeyFile) {
    const std::string text = Zkc::wrapKeyToHex(bytes("a data key"), false);
    // The text is hex, so the key is looked for in its hex form.
    EXPECT_EQ(text.find(Zkc::bin2hex(bytes("a data key"))), std::string::npos) << "the key shows through";
    // Wrapping uses nothing random: the same key, flag and pass-phrase give the same text. This
    // differs from encryptDataKey and encryptRSAPriKey, whose results change with each call.
    EXPECT_EQ(Zkc::wrapKeyToHex(bytes("a data key"), false), text);

    usePassPhrase("another deployment");
    EXPECT_THROW(Zkc::unWrapKey(text), ZkException);
    // The pass-phrase with another system's line end is the same deployment's;
    // a file of line ends alone holds none.
    usePassPhrase("0123456789abcdef\r");
    // usePassPhrase adds "\n", so the file ends in "\r\n". Both must be dropped to reach the first
    // pass-phrase again, and with it the key that opens the text.
    EXPECT_EQ(Zkc::unWrapKey(text), bytes("a data key"));
    usePassPhrase("\r");
    EXPECT_THROW(Zkc::wrapKeyToHex(bytes("a data key"), false), ZkException);

    // A missing file is an error in both directions; no other key may be used in its place.
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", m_folder + "/missing.key");
    EXPECT_THROW(Zkc::unWrapKey(text), ZkException);
    EXPECT_THROW(Zkc::wrapKeyToHex(bytes("a data key"), false), ZkException);

    // Without the setting, or with an empty one, the deployment's files are in its data folder.
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", "");
    EXPECT_EQ(zk::crypto::builtInPassPhrasePath(), zk::settings::dataFolder() + "/builtin-passphrase.key");
    zk::settings::erase("Security", "BUILTIN_PASSPHRASE_FILE");
    EXPECT_EQ(zk::crypto::builtInPassPhrasePath(), zk::settings::dataFolder() + "/builtin-passphrase.key");
    EXPECT_EQ(zk::crypto::syntheticFullPassPhrasePath(), zk::settings::dataFolder() + "/synthfull-passphrase.key");
}

TEST_F(ZkcKeyTexts, RsaPairCarriesDataKeysAndFitsTheCatalogue) {
    ZkcBucket pub, priv, otherPub, otherPriv;
    Zkc::generateRSAPair(3072, pub, priv);
    Zkc::generateRSAPair(1024, otherPub, otherPriv);
    // Wrapped as the catalogue keeps them: public key within 2048 hex
    // characters; the private key under a pass-phrase within 1024, and under
    // a master key (key wrap) within 3072.
    EXPECT_LE(Zkc::wrapKeyToHex(pub, false).size(), 2048u);
    // Key wrap takes only multiples of 8 bytes, so a private key of another size would make the
    // wrap under the master key below throw.
    EXPECT_EQ(priv.getSize() % 8, 0u);
    EXPECT_LE(Zkc::wrapKeyToHex(Zkc::encryptRSAPriKey(priv, "pass"), false).size(), 1024u);
    auto cipher = Zkc::createCipher(ZkcBlockCipher::kAes);
    cipher->setKey(Zkc::getRand(32));
    // The limit counts hex characters, two for each byte: 3072 of them hold 1536 bytes, including
    // the 8 that key wrap adds.
    EXPECT_LE(Zkc::bin2hex(ZkcKeyWrap(*cipher).wrap(priv)).size(), 3072u);

    const ZkcBucket key = Zkc::getRand(32);
    const ZkcBucket sealed = Zkc::encryptDataKey(key, pub);
    // An RSA result is as long as the modulus: 3072 / 8 = 384 bytes.
    EXPECT_EQ(sealed.getSize(), 384u);
    EXPECT_EQ(Zkc::decryptDataKey(sealed, priv), key);
    EXPECT_NE(Zkc::encryptDataKey(key, pub), sealed);  // random padding
    EXPECT_THROW(Zkc::decryptDataKey(sealed, otherPriv), ZkException);
    EXPECT_THROW(Zkc::encryptDataKey(key, priv), ZkException);   // not a public key
    EXPECT_THROW(Zkc::decryptDataKey(sealed, pub), ZkException);  // not a private key
    // A modulus of 1024 bits has 128 bytes, so 200 bytes cannot fit even before padding.
    EXPECT_THROW(Zkc::encryptDataKey(ZkcBucket(200), otherPub), ZkException);  // too long for 1024 bits
}

TEST(Zkc, BytesUnderAPassPhraseRoundTrip) {
    ZkcBucket pub, priv;
    Zkc::generateRSAPair(2048, pub, priv);
    const ZkcBucket locked = Zkc::encryptRSAPriKey(priv, "user pass-phrase");
    EXPECT_NE(Zkc::encryptRSAPriKey(priv, "user pass-phrase"), locked);  // fresh salt and nonce
    const ZkcBucket opened = Zkc::decryptRSAPriKey(locked, "user pass-phrase");
    EXPECT_EQ(opened, priv);
    const ZkcBucket key = Zkc::getRand(16);
    // Beyond equal bytes, this shows that the opened key still works with its public half.
    EXPECT_EQ(Zkc::decryptDataKey(Zkc::encryptDataKey(key, pub), opened), key);

    EXPECT_THROW(Zkc::decryptRSAPriKey(locked, "wrong"), ZkException);
    ZkcBucket altered = locked;
    // Flips one bit in the middle. The copy shares its bytes with locked until this write, which
    // must leave locked as it was.
    altered.getData()[locked.getSize() / 2] ^= 1;
    EXPECT_THROW(Zkc::decryptRSAPriKey(altered, "user pass-phrase"), ZkException);
    // Far too short to be a real result, so it has to be refused and not read past its end.
    EXPECT_THROW(Zkc::decryptRSAPriKey(ZkcBucket(10), "user pass-phrase"), ZkException);
    EXPECT_THROW(Zkc::encryptRSAPriKey(priv, ""), ZkException);
}

TEST(ZkcBucket, CopiesShareUntilOneWrites) {
    ZkcBucket a(bytes("abcd"));
    ZkcBucket b = a;
    // The casts choose the const getData, which leaves the sharing in place. The writable one
    // gives its bucket bytes of its own, as the write through b shows next, so calling it here
    // would defeat the comparison.
    EXPECT_EQ(static_cast<const ZkcBucket&>(a).getData(), static_cast<const ZkcBucket&>(b).getData());
    b.getData()[0] = 'x';
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(static_cast<const ZkcBucket&>(a).getData()), 4), "abcd");
    EXPECT_NE(a, b);
    EXPECT_EQ(ZkcBucket(), ZkcBucket(0));  // both empty
    EXPECT_EQ(Zkc::getRand(24).getSize(), 24u);
}

}  // namespace
