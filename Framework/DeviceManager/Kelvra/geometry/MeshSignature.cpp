#include "DeviceManager/Kelvra/geometry/MeshSignature.h"

#include "DeviceManager/Kelvra/device/KelvraSettings.h"
#include "Common/HalvaneException.h"
#include <log4cxx/logger.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace Halvane::KelvraDevice {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.KelvraDevice");

constexpr int kIterations = 5;
constexpr std::size_t kDecodePiece = 256;

std::once_flag openSslReady;

[[noreturn]] void fail(const wchar_t* message) {
    HALVANE_THROW(HalvaneException, message);
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct EncodeContextFree {
    void operator()(EVP_ENCODE_CTX* c) const { EVP_ENCODE_CTX_free(c); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

// The key and IV of the block; false when the block cannot give them.
struct Derived {
    std::array<unsigned char, 16> key{};
    std::array<unsigned char, 16> iv{};
    ~Derived() {
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(iv.data(), iv.size());
    }
};
bool derive(const std::string& block, Derived& derived) {
    return block.size() == kDerivationBlockSize &&
           EVP_BytesToKey(EVP_aes_128_cbc(), EVP_md5(), nullptr, reinterpret_cast<const unsigned char*>(block.data()),
                          static_cast<int>(block.size()), kIterations, derived.key.data(), derived.iv.data()) == 16;
}

// The whole content of `path`; none when it cannot be read.
bool readFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

MeshSigningKey::~MeshSigningKey() {
    OPENSSL_cleanse(encipheredKey.data(), encipheredKey.size());
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
    OPENSSL_cleanse(derivationBlock.data(), derivationBlock.size());
}

MeshSigningKey readMeshSigningKey() {
    const auto entries = readKelvraSettings("MeshSigning", "Mesh signing key");
    MeshSigningKey key;
    const auto missing = [](const char* what) {
        LOG4CXX_ERROR(logger, "Mesh signing: " << what);
        fail(L"Failed to sign.");
    };
    const auto keyFile = firstEntry(entries, "keyFile");
    if (!keyFile || keyFile->empty())
        missing("no keyFile in [MeshSigning] of the settings file");
    if (!readFile(*keyFile, key.encipheredKey) || key.encipheredKey.empty())
        missing("the keyFile of [MeshSigning] cannot be read");
    const auto passphrase = firstEntry(entries, "passphrase");
    if (!passphrase || passphrase->empty())
        missing("no passphrase in [MeshSigning] of the settings file");
    key.passphrase = *passphrase;
    const auto blockFile = firstEntry(entries, "derivationBlockFile");
    if (!blockFile || blockFile->empty())
        missing("no derivationBlockFile in [MeshSigning] of the settings file");
    if (!readFile(*blockFile, key.derivationBlock))
        missing("the derivationBlockFile of [MeshSigning] cannot be read");
    if (key.derivationBlock.size() != kDerivationBlockSize)
        missing("the derivationBlockFile of [MeshSigning] does not hold 128 bytes");
    return key;
}

std::string encryptText(const std::string& plain, const std::string& block) {
    Derived derived;
    if (!derive(block, derived))
        fail(L"Failed to encrypt");
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> cipher(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> enciphered(plain.size() + EVP_MAX_BLOCK_LENGTH);
    int written = 0, last = 0;
    if (!cipher ||
        EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_cbc(), nullptr, derived.key.data(), derived.iv.data()) != 1 ||
        EVP_EncryptUpdate(cipher.get(), enciphered.data(), &written,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.get(), enciphered.data() + written, &last) != 1 ||
        EVP_CIPHER_CTX_reset(cipher.get()) != 1)
        fail(L"Failed to encrypt");
    enciphered.resize(static_cast<std::size_t>(written + last));

    std::unique_ptr<EVP_ENCODE_CTX, EncodeContextFree> encoder(EVP_ENCODE_CTX_new());
    if (!encoder)
        fail(L"Failed to encrypt");
    // 65 characters per 48 bytes, and the last line.
    std::string text(enciphered.size() / 48 * 65 + 66, '\0');
    int length = 0, tail = 0;
    EVP_EncodeInit(encoder.get());
    if (EVP_EncodeUpdate(encoder.get(), reinterpret_cast<unsigned char*>(text.data()), &length, enciphered.data(),
                         static_cast<int>(enciphered.size())) != 1)
        fail(L"Failed to encrypt");
    EVP_EncodeFinal(encoder.get(), reinterpret_cast<unsigned char*>(text.data()) + length, &tail);
    text.resize(static_cast<std::size_t>(length + tail));
    return text;
}

std::string decryptText(const std::string& base64, const std::string& block) {
    Derived derived;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> cipher(EVP_CIPHER_CTX_new());
    std::unique_ptr<EVP_ENCODE_CTX, EncodeContextFree> decoder(EVP_ENCODE_CTX_new());
    if (!derive(block, derived) || !cipher || !decoder ||
        EVP_DecryptInit_ex(cipher.get(), EVP_aes_128_cbc(), nullptr, derived.key.data(), derived.iv.data()) != 1)
        fail(L"Failed to decrypt.");
    EVP_DecodeInit(decoder.get());
    std::string plain;
    std::array<unsigned char, kDecodePiece> decoded{};
    std::array<unsigned char, kDecodePiece + EVP_MAX_BLOCK_LENGTH> out{};
    const auto decrypt = [&](int count) {
        int written = 0;
        if (EVP_DecryptUpdate(cipher.get(), out.data(), &written, decoded.data(), count) != 1)
            fail(L"Failed to decrypt.");
        plain.append(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written));
    };
    for (std::size_t at = 0; at < base64.size(); at += kDecodePiece) {
        const int count = static_cast<int>(std::min(kDecodePiece, base64.size() - at));
        int length = 0;
        if (EVP_DecodeUpdate(decoder.get(), decoded.data(), &length,
                             reinterpret_cast<const unsigned char*>(base64.data() + at), count) < 0)
            fail(L"Failed to decrypt.");
        decrypt(length);
    }
    int length = 0;
    if (EVP_DecodeFinal(decoder.get(), decoded.data(), &length) != 1)
        fail(L"Failed to decrypt.");
    decrypt(length);
    int last = 0;
    if (EVP_DecryptFinal_ex(cipher.get(), out.data(), &last) != 1)
        fail(L"Failed to decrypt.");
    plain.append(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(last));
    OPENSSL_cleanse(out.data(), out.size());
    return plain;
}

std::string signData(const std::string& data, const MeshSigningKey& key) {
    std::call_once(openSslReady,
                   [] { OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr); });
    std::string pem = decryptText(key.encipheredKey, key.derivationBlock);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, KeyFree> privateKey(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(key.passphrase.c_str()))
            : nullptr);
    OPENSSL_cleanse(pem.data(), pem.size());
    if (!privateKey)
        fail(L"Failed to sign.");
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> digest(EVP_MD_CTX_new());
    std::size_t size = 0;
    if (!digest || EVP_DigestSignInit(digest.get(), nullptr, EVP_sha256(), nullptr, privateKey.get()) != 1 ||
        EVP_DigestSignUpdate(digest.get(), data.data(), data.size()) != 1 ||
        EVP_DigestSignFinal(digest.get(), nullptr, &size) != 1)
        fail(L"Failed to sign.");
    std::vector<unsigned char> signature(size);
    if (EVP_DigestSignFinal(digest.get(), signature.data(), &size) != 1)
        fail(L"Failed to sign.");
    std::string text((size + 2) / 3 * 4 + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), signature.data(), static_cast<int>(size));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string signWarpMesh(const std::vector<std::uint8_t>& mesh, const MeshSigningKey& key) {
    std::string tokens;
    tokens.reserve(mesh.size());
    for (std::uint8_t byte : mesh)
        if (byte != 0x20 && byte != 0x0A && byte != 0x09 && byte != 0x0D && byte != 0x0B)
            tokens.push_back(static_cast<char>(byte));
    return encryptText(signData(tokens, key), key.derivationBlock);
}

}  // namespace Halvane::KelvraDevice
