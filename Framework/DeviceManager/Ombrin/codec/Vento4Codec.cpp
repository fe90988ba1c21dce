/*
 * Puts the geometry codec behind one reference-counted object and leaves the encoding itself to
 * the blend codec and the warp encoder. Blend calls run straight through to those functions, with
 * a BinaryBuilder or a file at one end. A warp encode checks the field's sizes, has both sections
 * encoded, applies the latency limit and only then appends the framed file to the caller's
 * builder. Cancellation set beforehand is polled during that encode, and its success flag decides
 * whether the segments can be read afterwards.
 */
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include "DeviceManager/Ombrin/codec/BlendCodec.h"
#include "DeviceManager/Ombrin/codec/WarpEncoder.h"
#include "Common/Base64.h"
#include "Transforms/VectorField.h"
#include <fstream>
#include <iterator>
#include <sstream>

namespace Vento4CodecLib {
namespace {

using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;

// Each text ends in a full stop and a space because WarpLimitationException appends "Threshold: "
// directly.
std::string limitationText(int kind) {
    switch (kind) {
    case 0: return "vertical upscale limitation. ";
    case 1: return "vertical downscale limitation. ";
    case 2: return "warp latency limitation. ";
    default: return "unknown limitation. ";
    }
}

/// The codec object. Reference count atomic; everything else for one thread at a time.
class Vento4Codec final : public IVento4Codec {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IVento4Codec) {
            AddRef();
            *object = static_cast<IVento4Codec*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The count is kept in a local because the object, and m_references with it, may be gone
        // by the return.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT encodeWhiteBlendToFile(std::vector<BlendChannel>& channels, const std::string& path,
                                   const std::u16string& name) override {
        BinaryBuilder builder(0x4000);
        BlendStatistics statistics;
        // Encoding comes before the file is opened, so an encode that throws leaves an existing
        // file at `path` untruncated.
        encodeBlendFile(builder, channels, name, WhiteLevelBlend, statistics, false);
        std::uint64_t length = 0;
        const std::uint8_t* bytes = builder.concatenate(length);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return E_FAIL;
        file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
        // Closing flushes what is still buffered; a failure there, such as a full disk, shows in
        // the stream state tested next.
        file.close();
        return file ? S_OK : E_FAIL;
    }

    HRESULT decodeBlendFile(const std::string& path, DecodedBlend& out) override {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return E_INVALIDARG;
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad())
            return E_INVALIDARG;
        return decodeBlendBytes(bytes.data(), bytes.size(), out);
    }

    HRESULT freeBuffer(std::uint8_t** buffer) override {
        if (buffer) {
            delete[] * buffer;
            *buffer = nullptr;
        }
        return S_OK;
    }

    HRESULT encodeBlend(BinaryBuilder& builder, std::vector<BlendChannel>& channels, const std::u16string& name,
                        BlendType kind, BlendStatistics& statistics, bool fastSearch) override {
        encodeBlendFile(builder, channels, name, kind, statistics, fastSearch);
        return S_OK;
    }

    HRESULT encodeWarp(BinaryBuilder& builder, const Halvane::Transforms::VectorField& field, bool area,
                       bool horizontalVariant, const std::u16string& name, const Constraints& constraints) override {
        // Cleared first, so that after any early return or exception getWarpSegments answers
        // S_FALSE.
        m_succeeded = false;
        const int W = field.getInputWidth(), H = field.getInputHeight();
        // encodeWarpSections throws std::invalid_argument when the sizes differ; testing here
        // gives the caller a result code instead.
        if (W < 1 || H < 1 || W != field.getWidth() || H != field.getHeight())
            return E_INVALIDARG;
        WarpEncoding encoding;
        if (!encodeWarpSections(
                field, horizontalVariant, constraints, [this] { return cancelled(); }, encoding))
            return E_ABORT;
        m_segments.insert(m_segments.end(), encoding.segments.begin(), encoding.segments.end());
        if (cancelled())
            return E_ABORT;
        std::uint32_t minimumArea = encoding.area, latency = encoding.latency;
        // In 64 bits: L << 16 overflows an int from 32768 lines; a limit the 16.16 field
        // cannot hold counts as none.
        const std::int64_t limit = constraints.latencyLimit > 0 ? std::int64_t(constraints.latencyLimit) * 65536 : 0;
        // With a limit of 10 lines, `limit` is 655360. A measured 12.5 lines (819200) throws with
        // 12.5 as the actual value; a measured 6 lines passes, and the file then carries the
        // limit, 10 lines, not the 6. A limit of 65536 lines no longer fits, so the measured
        // latency is written.
        if (limit > 0 && limit <= 0xFFFFFFFFll) {
            if (limit < std::int64_t(latency))
                throw WarpLimitationException(2, constraints.latencyLimit, latency / 65536.0);
            latency = static_cast<std::uint32_t>(limit);
        }
        WarpFileContent content;
        content.name = name;
        content.inputWidth = static_cast<std::uint32_t>(W);
        content.inputHeight = static_cast<std::uint32_t>(H);
        content.horizontal = &encoding.horizontal;
        content.vertical = &encoding.vertical;
        content.area = area ? minimumArea : 0;
        content.latency = latency;
        // The builder is first touched here, so the returns and the exception above leave it as it
        // was. `content` points into `encoding`, which must outlive this call.
        writeWarpFile(builder, content);
        if (cancelled())
            return E_ABORT;
        m_succeeded = true;
        return S_OK;
    }

    HRESULT readFileName(const std::uint8_t* bytes, std::size_t count, std::u16string& name) override {
        // The name's end offset occupies bytes 16 to 19, hence at least 20 bytes.
        if (!bytes || count < 20)
            return S_FALSE;
        const std::uint32_t end = getU32(bytes + 16);
        // The name starts at byte 64, so an end of 64 means an empty name; keeping the end within
        // `count` bounds the reads below.
        if (count < end || end < 64)
            return S_FALSE;
        name.clear();
        // An end of 72 gives four code units, from bytes 64, 66, 68 and 70. With an odd end the
        // last byte is left out.
        for (std::size_t at = 64; at + 1 < end; at += 2)
            name.push_back(static_cast<char16_t>(getU16(bytes + at)));
        // The zeros that align the first section are not part of the name.
        if (!name.empty() && name.back() == 0)
            name.pop_back();
        return S_OK;
    }

    HRESULT measureWarp(const Halvane::Transforms::VectorField& field, std::uint32_t& area,
                        std::uint32_t& latency) override {
        measureField(field, area, latency);
        return S_OK;
    }

    HRESULT setCancellation(int expected, const std::atomic<int>* watched) override {
        m_expected = expected;
        // Only the pointer is kept, so the integer must outlive every encode that polls it; null
        // turns cancellation off.
        m_watched = watched;
        return S_OK;
    }

    HRESULT getWarpSegments(std::vector<WarpEncodeSegment>* out) override {
        if (!m_succeeded)
            return S_FALSE;
        if (!out)
            return E_POINTER;
        *out = m_segments;
        return S_OK;
    }

private:
    ~Vento4Codec() override = default;
    // Called from the encoder's worker threads too. Relaxed order is enough because only the
    // integer's value matters and no other data is read on the strength of it.
    bool cancelled() const { return m_watched && m_watched->load(std::memory_order_relaxed) != m_expected; }

    // Starts at one, the reference createVento4Codec hands to its caller.
    std::atomic<ULONG> m_references{1};
    int m_expected = 0;
    const std::atomic<int>* m_watched = nullptr;
    bool m_succeeded = false;
    std::vector<WarpEncodeSegment> m_segments;
};

}  // namespace

WarpLimitationException::WarpLimitationException(int kind, double threshold, double actual)
    : m_kind(kind), m_threshold(threshold), m_actual(actual) {
    std::ostringstream text;
    // Kind 2 with threshold 10 and actual 12.5 reads "Exceeded warp latency limitation. Threshold:
    // 10 Actual: 12.5".
    text << "Exceeded " << limitationText(kind) << "Threshold: " << threshold << " Actual: " << actual;
    m_message = text.str();
}

IVento4Codec* createVento4Codec() {
    return new Vento4Codec();
}

std::string base64Encode(const void* bytes, std::size_t length) {
    return Common::base64Encode(bytes, length);
}

// The decoded bytes may include zeros, so take their length from the string's size.
std::string base64Decode(const std::string& text) {
    return Common::base64Decode(text);
}

}  // namespace Vento4CodecLib
