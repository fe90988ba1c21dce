#include "DeviceManager/Ombrin/geometry/MeshSigning.h"

#include "DeviceManager/Ombrin/device/SettingsFile.h"

#include "Communicator/DeviceException.h"
#include "Common/Base64.h"
#include "System/KnownFolders.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.MeshSigning");

constexpr char kSection[] = "MeshSigning";
constexpr char kKeyName[] = "key";
constexpr wchar_t kNoKey[] = L"No mesh-signing key configured";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v';
}

// The value of `key=` in `[MeshSigning]`; nothing when the file or the entry is missing.
std::optional<std::string> readKeyEntry(std::istream& in) {
    for (const auto& [name, value] : iniSectionEntries(in, kSection))
        if (name == kKeyName)
            return value;
    return std::nullopt;
}

[[noreturn]] void refuse(const std::string& why) {
    LOG4CXX_ERROR(logger, why);
    HALVANE_THROW(DeviceException, kNoKey);
}

// The key's bytes. Only canonical padded base64 counts: anything else is refused rather than
// read in part.
std::string loadKey() {
    const std::string file = meshSigningSettingsFile();
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0)
        refuse("No mesh-signing key: " + file + " cannot be read");
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        refuse("Mesh-signing key refused: group or others can read " + file);
    std::ifstream in(file, std::ios::binary);
    const std::optional<std::string> entry = in ? readKeyEntry(in) : std::nullopt;
    if (!entry || entry->empty())
        refuse("No mesh-signing key in [MeshSigning] of " + file);
    const std::string key = Common::base64Decode(*entry);
    if (key.empty() || Common::base64Encode(key) != *entry)
        refuse("The mesh-signing key in " + file + " is not base64");
    return key;
}

}  // namespace

std::string meshSigningSettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const std::string home = Common::wideToUtf8(Halvane::KnownFolders::home());
        if (home.empty())
            return {};
        folder = home + "/.config";
    }
    return folder + "/Halvane/OmbrinD.ini";
}

std::string signMeshText(std::string_view meshText) {
    std::string compact;
    compact.reserve(meshText.size());
    for (char c : meshText)
        if (!isBlank(c))
            compact += c;
    std::string key = loadKey();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const unsigned char* done =
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(compact.data()), compact.size(), digest, &length);
    OPENSSL_cleanse(key.data(), key.size());
    if (!done)
        HALVANE_THROW(DeviceException, L"Unable to sign the mesh");
    return Common::base64Encode(digest, length);
}

}  // namespace Halvane::DeviceFramework2
