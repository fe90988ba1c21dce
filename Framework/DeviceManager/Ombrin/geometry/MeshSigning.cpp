#include "DeviceManager/Ombrin/geometry/MeshSigning.h"

#include "DeviceManager/Ombrin/device/SettingsFile.h"

#include "Communicator/DeviceException.h"
#include "Common/Base64.h"
#include "System/KnownFolders.h"
#include "Common/Utf.h"
#include <log4cxx/logger.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.MeshSigning");

constexpr char kSection[] = "MeshSigning";
constexpr char kKeyName[] = "key";
constexpr wchar_t kNoKey[] = L"No mesh-signing key configured";

constexpr bool isBlank(char c) {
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

namespace {

// Eight bytes of the text at a time: whether any of them is below 0x21, which every blank is
// (exact for a bound of at most 0x80).
bool anyByteBelow0x21(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    return ((word - kOnes * 0x21) & ~word & (kOnes * 0x80)) != 0;
}

// Where the first blank of text[0, size) stands; size when there is none.
std::size_t firstBlank(const char* text, std::size_t size) {
    std::size_t i = 0;
    // Thirty-two bytes a step while none is low; the word that has one is looked at below.
    for (; i + 32 <= size; i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, text + i, 32);
        if (anyByteBelow0x21(words[0]) || anyByteBelow0x21(words[1]) || anyByteBelow0x21(words[2]) ||
            anyByteBelow0x21(words[3]))
            break;
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (anyByteBelow0x21(word))
            for (std::size_t k = i; k < i + 8; ++k)
                if (isBlank(text[k]))
                    return k;
    }
    for (; i < size; ++i)
        if (isBlank(text[i]))
            return i;
    return size;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the text's bytes are taken from words lowest first");

// 1 for the bytes a signature keeps, 0 for the blanks.
struct KeptBytes {
    std::uint8_t kept[256];
    constexpr KeptBytes() : kept() {
        for (int c = 0; c < 256; ++c)
            kept[c] = isBlank(static_cast<char>(c)) ? 0 : 1;
    }
};
constexpr KeptBytes kKept;

// Copies text[0, size) without its blanks to `out`; the count copied. Each byte of a word with
// a blank is written and the position moves on only past a kept one: no branch per byte.
std::size_t withoutBlanks(const char* text, std::size_t size, char* out) {
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (!anyByteBelow0x21(word)) {
            std::memcpy(out + kept, &word, 8);
            kept += 8;
            continue;
        }
        // The bytes from the word in hand: a store through `out` could otherwise be taken to
        // change the text and make every byte be read again. Little-endian: the first byte is
        // the lowest.
        for (int k = 0; k < 8; ++k) {
            const auto c = static_cast<std::uint8_t>(word >> (8 * k));
            out[kept] = static_cast<char>(c);
            kept += kKept.kept[c];
        }
    }
    for (; i < size; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        out[kept] = static_cast<char>(c);
        kept += kKept.kept[c];
    }
    return kept;
}

#if defined(__x86_64__)
// For each byte mask of a word's kept bytes (bit k for byte k), the positions of the kept bytes
// lowest first: the shuffle that packs them at the word's start.
struct PackShuffles {
    std::uint8_t order[256][8];
    constexpr PackShuffles() : order() {
        for (int mask = 0; mask < 256; ++mask) {
            int at = 0;
            for (int k = 0; k < 8; ++k)
                if (mask & (1 << k))
                    order[mask][at++] = static_cast<std::uint8_t>(k);
            for (; at < 8; ++at)
                order[mask][at] = 0x80;
        }
    }
};
alignas(16) constexpr PackShuffles kPack;

// withoutBlanks sixteen bytes a step: the blanks found by compares, each half packed by one
// shuffle and stored whole, the position moved on by its count of kept bytes. A half stores
// eight bytes but keeps at most what it read, so nothing is written past `out + size`.
__attribute__((target("ssse3,popcnt"))) std::size_t withoutBlanksSsse3(const char* text, std::size_t size, char* out) {
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i vertical = _mm_set1_epi8('\v');
    const __m128i ret = _mm_set1_epi8('\r');
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, tab)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, newline), _mm_cmpeq_epi8(bytes, vertical)),
                                      _mm_cmpeq_epi8(bytes, ret)));
        const auto keptMask = static_cast<unsigned>(~_mm_movemask_epi8(blank)) & 0xffffu;
        if (keptMask == 0xffffu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), bytes);
            kept += 16;
            continue;
        }
        const unsigned low = keptMask & 0xffu;
        const unsigned high = keptMask >> 8;
        const __m128i lowOrder = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.order[low]));
        const __m128i highOrder = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPack.order[high]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kept), _mm_shuffle_epi8(bytes, lowOrder));
        kept += static_cast<std::size_t>(__builtin_popcount(low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kept), _mm_shuffle_epi8(_mm_srli_si128(bytes, 8), highOrder));
        kept += static_cast<std::size_t>(__builtin_popcount(high));
    }
    return kept + withoutBlanks(text + i, size - i, out + kept);
}

bool hasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    }();
    return has;
}
#endif

// withoutBlanks on the widest path this processor has; the same bytes on every path.
std::size_t packWithoutBlanks(const char* text, std::size_t size, char* out) {
#if defined(__x86_64__)
    if (hasSsse3())
        return withoutBlanksSsse3(text, size, out);
#endif
    return withoutBlanks(text, size, out);
}

struct MacDeleter {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
    void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

}  // namespace

std::string signMeshText(std::string_view meshText) {
    std::string key = loadKey();
    const std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    const std::unique_ptr<EVP_MAC_CTX, MacDeleter> context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
    char digestName[] = "SHA256";
    const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                     OSSL_PARAM_construct_end()};
    bool signing = context && EVP_MAC_init(context.get(), reinterpret_cast<const unsigned char*>(key.data()),
                                           key.size(), parameters) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    // The text in blocks: a block's part before its first blank goes to the MAC as it stands,
    // the rest of the block without its blanks through a buffer.
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<char> buffer;
    auto update = [&](const char* bytes, std::size_t size) {
        signing = signing && (size == 0 ||
                              EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(bytes), size) == 1);
    };
    for (std::size_t at = 0; signing && at < meshText.size(); at += kBlock) {
        const char* block = meshText.data() + at;
        const std::size_t size = std::min(kBlock, meshText.size() - at);
        const std::size_t blank = firstBlank(block, size);
        update(block, blank);
        if (blank == size)
            continue;
        buffer.resize(kBlock);
        update(buffer.data(), packWithoutBlanks(block + blank, size - blank, buffer.data()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (!signing || EVP_MAC_final(context.get(), digest, &length, sizeof digest) != 1)
        HALVANE_THROW(DeviceException, L"Unable to sign the mesh");
    return Common::base64Encode(digest, length);
}

}  // namespace Halvane::DeviceFramework2
