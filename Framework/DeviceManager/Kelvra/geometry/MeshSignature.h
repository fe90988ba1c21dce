#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include <cstdint>
#include <string>
#include <vector>

// The signature a JSON-mesh projector wants before each mesh: SHA-256 signed with the mesh
// signing key, the Base64 signature then enciphered (AES-128-CBC, key and IV derived from the
// derivation block). The key material is configuration, read from the [MeshSigning] section of
// KelvraDevice.ini at each signature, never built in and never logged. Nothing is kept; safe
// from any thread. Failures raise HalvaneException (not a standard exception): "Failed to
// sign.", "Failed to encrypt" or "Failed to decrypt.".
namespace Halvane::KelvraDevice {

/// The signing material: the enciphered PEM private key as Base64 text, its pass phrase and the
/// 128-byte derivation block.
struct MeshSigningKey {
    std::string encipheredKey;
    std::string passphrase;
    std::string derivationBlock;
    ~MeshSigningKey();
};

/// The length the derivation block must have.
inline constexpr std::size_t kDerivationBlockSize = 128;

/// The material of the settings file: `keyFile=` (a file holding the enciphered key's Base64),
/// `passphrase=` and `derivationBlockFile=` (a file of 128 bytes). A missing or unreadable
/// item: a log line naming it, then HalvaneException "Failed to sign.".
KELVRADEVICE_EXPORT MeshSigningKey readMeshSigningKey();

/// Base64 (lines of 64 characters, each ended by "\n") of `plain` enciphered with the key and IV
/// that EVP_BytesToKey derives from `block` (AES-128-CBC, MD5, no salt, 5 iterations).
KELVRADEVICE_EXPORT std::string encryptText(const std::string& plain, const std::string& block);
/// The reverse of encryptText.
KELVRADEVICE_EXPORT std::string decryptText(const std::string& base64, const std::string& block);
/// Base64, in one line, of the SHA-256 signature of `data` by the deciphered key.
KELVRADEVICE_EXPORT std::string signData(const std::string& data, const MeshSigningKey& key);
/// The signature text of a JSON mesh: signData of the mesh without its blanks (space, line
/// feed, tab, carriage return, vertical tab), enciphered by encryptText.
KELVRADEVICE_EXPORT std::string signWarpMesh(const std::vector<std::uint8_t>& mesh, const MeshSigningKey& key);

}  // namespace Halvane::KelvraDevice
