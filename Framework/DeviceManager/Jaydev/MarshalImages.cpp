/*
 * Turns grey-level and colour images into JSON objects and back. Writing gathers the pixels, rows
 * in parallel, into one array, then codes it in a single pass as run-length text, plain base64 or
 * base64 of a zlib stream. Reading checks the size with readImageSize first, since the sizes
 * decide how much memory is allocated, and then decodes the raster into floats for a new raster
 * image. Both image types share one run-length coder, which receives its two token writers as
 * function pointers.
 */
#include "DeviceManager/Jaydev/MarshalImages.h"

#include "DeviceManager/Jaydev/ZLibCompress.h"

#include "Common/Base64.h"
#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/MonotonicClock.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "Devices/ColorImages.h"
#include "Devices/Images.h"

#include <log4cxx/logger.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace Jaydev {
namespace {

// Messages from this code appear under the name Jaydev.MarshalTypes, which is the name a log4cxx
// configuration has to address.
log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("Jaydev.MarshalTypes"));

using namespace Common::JsonCompat;

constexpr char kNotGrayscale[] = "JSON value is not a GrayscaleImage";
constexpr char kNotRgb[] = "JSON value is not a RGBImage";
// Applied to the product of both sizes before the pixel arrays are allocated. It also keeps a
// pixel count within the 32-bit lengths of the zlib calls.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 25;  // a little above 7680 x 4320
constexpr int kMaxCodeValue = 4031;                         // the largest value of two digits not led by "/"
// A run length is written as one base64 digit, so 63 is the most it can hold.
constexpr int kMaxRun = 63;
constexpr long long kSlowMilliseconds = 200;

// The digit of each byte, -1 outside the alphabet.
constexpr std::array<signed char, 256> makeDigits() {
    std::array<signed char, 256> digits{};
    // Zero is the digit of the first character in the alphabet, so bytes outside it need a value
    // that no digit has.
    for (auto& d : digits)
        d = -1;
    for (int k = 0; k < 64; ++k)
        digits[static_cast<unsigned char>(Common::kBase64Alphabet[k])] = static_cast<signed char>(k);
    return digits;
}
constexpr std::array<signed char, 256> kDigits = makeDigits();

int digit(char c) {
    // Without the cast, bytes from 128 up would be negative indexes wherever char is signed.
    return kDigits[static_cast<unsigned char>(c)];
}

// A pixel value in [0, 1] (NaN and below 0 as 0) times `scale`, rounded half up.
int scaledClamped(float value, float scale) {
    // Negated because every comparison with NaN is false, so NaN ends up here as well.
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    // The cast drops the fraction, so adding 0.5 first does the rounding: 0.5 at scale 255 gives
    // 127.5 + 0.5 = 128.
    return static_cast<int>(value * scale + 0.5f);
}

// A colour value times 2048, rounded half up, kept within the int range (NaN as 0).
int scaledColour(float value) {
    const float product = value * 2048.0f + 0.5f;
    // NaN is the one value that differs from itself. It has to be caught first, as it would pass
    // both range tests below and reach the cast.
    if (!(product == product))
        return 0;
    // Converting a float outside the int range is undefined, so both ends are handled before the
    // cast. The bounds are -2^31 and 2^31 because float holds them exactly, unlike 2^31 - 1.
    if (product <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    if (product >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    return static_cast<int>(product);
}

// Writes the run-length code of `count` values into `code`; returns the characters saved.
std::int64_t writeRunLengthCode(const int* values, std::size_t count, std::string& code,
                                char* (*insertCount)(char*, int), char* (*insertValue)(char*, int)) {
    // Each value costs at most one two-character token, its own or the count of its run, so 2 *
    // count characters are enough for the writers, which check no bounds.
    code.assign(2 * count + 1, '\0');
    if (count == 0) {
        code.clear();
        return 0;
    }
    char* const begin = &code[0];
    char* out = insertValue(begin, values[0]);
    int previous = values[0];
    int run = 0;
    std::int64_t savings = 0;
    // A run counts the repeats after the first value. Five equal values become a value token and a
    // count of 4, so two tokens replace five and savings, which counts tokens, grows by 3.
    for (std::size_t i = 1; i < count; ++i) {
        const int current = values[i];
        // After 63 repeats the run is closed and the same value is written afresh: 65 equal values
        // give the value, a count of 63 and the value again.
        if (current == previous && run < kMaxRun) {
            ++run;
            continue;
        }
        if (run > 0) {
            out = insertCount(out, run);
            savings += run - 1;
            run = 0;
        }
        out = insertValue(out, current);
        previous = current;
    }
    // The loop closes a run only when another token follows, so a run that reaches the last value
    // is written here.
    if (run > 0) {
        out = insertCount(out, run);
        savings += run - 1;
    }
    code.resize(static_cast<std::size_t>(out - begin));
    return savings;
}

// Reads `count` values of the run-length code into `out` (each value / 2048). False when a
// token is cut short by the end of the code, holds a character outside the alphabet, or is a
// run of 0; characters after the last value are ignored.
bool readRunLengthCode(std::string_view code, float* out, std::size_t count) {
    const std::size_t length = code.size();
    std::size_t pos = 0;
    int run = 0;
    // A run that comes before any value repeats this 0.
    float value = 0.0f;
    // For example, the digits 32 and 0 followed by "/" and the digit 2 fill three places: 32 * 64
    // / 2048 = 1.0 and two repeats of it.
    for (std::size_t i = 0; i < count; ++i) {
        // "/" marks a count only at the start of a token; as the second digit of a value it is an
        // ordinary 63. A pending run is used up before the next token is looked at.
        if (run == 0 && pos < length && code[pos] == '/') {
            if (pos + 1 >= length)
                return false;
            run = digit(code[pos + 1]);
            if (run <= 0)
                return false;
            pos += 2;
        }
        if (run == 0) {
            // Written as a sum because length - 2 would wrap round for a code shorter than two
            // characters.
            if (pos + 2 > length)
                return false;
            const int high = digit(code[pos]);
            const int low = digit(code[pos + 1]);
            if (high < 0 || low < 0)
                return false;
            value = static_cast<float>(high * 64 + low) / 2048.0f;
            pos += 2;
        } else {
            --run;
        }
        out[i] = value;
    }
    return true;
}

// The size of an image object: "h" and "v" pass the signed-integer check and lie in
// 0..2^31-1, their product at most kMaxPixels.
bool readImageSize(const Json::Value& value, int& width, int& height) {
    // The raster only has to be present here; its content is judged by the reader that decodes it.
    if (!hasMember(value, "h") || !hasMember(value, "v") || !hasMember(value, "raster"))
        return false;
    std::int64_t sizes[2] = {0, 0};
    const char* names[2] = {"h", "v"};
    for (int i = 0; i < 2; ++i) {
        const Json::Value& size = member(value, names[i]);
        if (!passesSignedInteger(size))
            return false;
        sizes[i] = readInt64(size);
        if (sizes[i] < 0 || sizes[i] > std::numeric_limits<int>::max())
            return false;
    }
    // Two sizes of at most 2^31 - 1 multiply to less than 2^62, so the product cannot overflow 64
    // bits. A size of 0 passes and gives an image without pixels.
    if (sizes[0] * sizes[1] > kMaxPixels)
        return false;
    width = static_cast<int>(sizes[0]);
    height = static_cast<int>(sizes[1]);
    return true;
}

// Widens each size before multiplying, so the product is not formed in int, and counts a negative
// size as 0.
std::size_t pixelCount(int width, int height) {
    return static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
}

Json::Value imageObject(int width, int height) {
    Json::Value object(Json::objectValue);
    object["h"] = Json::Int(width);
    object["v"] = Json::Int(height);
    return object;
}

void printSlowRunLength(const char* what, long long milliseconds, int width, int height, std::int64_t savings) {
    // The percentage is a whole-number division: 500 saved for 2000 pixels prints 25. An image
    // without pixels prints 0 instead of dividing by zero.
    const std::int64_t pixels = static_cast<std::int64_t>(pixelCount(width, height));
    const std::string text = std::string(what) + " toJson took " + std::to_string(milliseconds) + "ms for " +
                             std::to_string(width) + "x" + std::to_string(height) +
                             "\nPrev-Line RLE savings :" + std::to_string(savings) + " or " +
                             std::to_string(pixels > 0 ? savings * 100 / pixels : 0) + "%\n";
    std::fputs(text.c_str(), stdout);
}

// One byte per pixel: the value clamped to [0, 1] times 255, rounded; rows in parallel.
std::string imageBytes(const GrayscaleImage& image, int width, int height) {
    std::string bytes(pixelCount(width, height), '\0');
    char* const data = bytes.empty() ? nullptr : &bytes[0];
    // Each call fills its own row, so no two threads write the same byte and no lock is needed.
    Common::parallelFor(0, height, [&](int y) {
        char* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<char>(static_cast<unsigned char>(scaledClamped(image.getCenterValue(x, y), 255.0f)));
    });
    return bytes;
}

// Reads width * height bytes without a check of its own, so callers compare the length first. A
// byte of 255 becomes 1.0.
GrayscaleImage* imageOfBytes(const unsigned char* bytes, int width, int height) {
    std::unique_ptr<float[]> values(new float[pixelCount(width, height)]);
    float* const data = values.get();
    Common::parallelFor(0, height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            data[row + x] = static_cast<float>(bytes[row + x]) / 255.0f;
    });
    return new RasterGrayscaleImage(width, height, values.release());
}

}  // namespace

JTypeGrayscaleImage::JTypeGrayscaleImage() = default;
JTypeGrayscaleImage::JTypeGrayscaleImage(const JTypeGrayscaleImage&) = default;
JTypeGrayscaleImage& JTypeGrayscaleImage::operator=(const JTypeGrayscaleImage&) = default;

// The pointer must have been a GrayscaleImage pointer when it became void, since the cast back
// cannot adjust for a derived class. Option values are compared exactly, so "zlib" in small
// letters gives the run-length code.
Json::Value JTypeGrayscaleImage::toJson(const void* value, const JTypeOptions& options) const {
    if (!value)
        return Json::Value();
    const auto& image = *static_cast<const GrayscaleImage*>(value);
    const auto compression = options.find("compression");
    if (compression != options.end() && compression->second == "none")
        return toJsonUncompressed(image);
    if (compression != options.end() && compression->second == "ZLIB")
        return toJsonZLibCompressed(image);
    return toJsonRLECompressed(image);
}

void* JTypeGrayscaleImage::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    int width = 0;
    int height = 0;
    // Comes before the compression is looked up, so a value without the needed members is refused
    // first. Each reader checks the size again because it receives only the JSON value.
    if (!readImageSize(value, width, height))
        JAYDEV_REFUSE(kNotGrayscale);
    const Json::Value& compression = member(value, "compression");
    // A compression that is not text counts as empty and, like an unknown name, leads to the
    // run-length reader.
    const std::string kind = passesText(compression) ? readText(compression) : std::string();
    // Kept as a GrayscaleImage pointer until the return, because the destroyer registered in
    // MarshalJson casts the void pointer back to that type.
    GrayscaleImage* image = nullptr;
    if (kind == "none")
        image = fromJsonUncompressed(value);
    else if (kind == "ZLIB")
        image = fromJsonZLibCompressed(value);
    else
        image = fromJsonRLECompressed(value);
    return image;
}

// The array starts uninitialised; the rows together set every element. 1.0 becomes 2048 and comes
// back exactly when the reader divides by 2048.
std::unique_ptr<int[]> JTypeGrayscaleImage::getAllImageValues(const GrayscaleImage& image, int width, int height) {
    std::unique_ptr<int[]> values(new int[pixelCount(width, height)]);
    int* const data = values.get();
    Common::parallelFor(0, height, [&](int y) {
        int* row = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            row[x] = scaledClamped(image.getCenterValue(x, y), 2048.0f);
    });
    return values;
}

// The count has to be 1 to 63: 64 would be masked to 0, which readRunLengthCode refuses.
char* JTypeGrayscaleImage::insertRLECount(char* out, int count) {
    out[0] = '/';
    out[1] = Common::kBase64Alphabet[count & 63];
    return out + 2;
}

char* JTypeGrayscaleImage::insertRLEValue(char* out, int value) {
    // The limit keeps the first digit at 62 or below: 4032 would begin with digit 63, "/", and be
    // read as a run. Within it, 3000 becomes the digits 46 and 56, as 46 * 64 + 56 = 3000.
    const int d = value < 0 ? 0 : (value > kMaxCodeValue ? kMaxCodeValue : value);
    out[0] = Common::kBase64Alphabet[d / 64];
    out[1] = Common::kBase64Alphabet[d % 64];
    return out + 2;
}

Json::Value JTypeGrayscaleImage::toJsonRLECompressed(const GrayscaleImage& image) const {
    const int width = image.getHSize();
    const int height = image.getVSize();
    Json::Value object = imageObject(width, height);
    object["compression"] = "RLE";
    const long long start = Common::monotonicMilliseconds();
    const std::unique_ptr<int[]> values = getAllImageValues(image, width, height);
    std::string code;
    // The token writers are private, so their addresses are taken here, where they can be named,
    // and passed to the free function.
    const std::int64_t savings =
        writeRunLengthCode(values.get(), pixelCount(width, height), code, &insertRLECount, &insertRLEValue);
    object["raster"] = std::move(code);
    const long long elapsed = Common::monotonicMilliseconds() - start;
    if (elapsed > kSlowMilliseconds)
        printSlowRunLength("GrayscaleImage", elapsed, width, height, savings);
    return object;
}

// Keeps 256 levels per pixel, coarser than the 1/2048 steps of the run-length code, but the raster
// length depends on the size alone: 100 x 30 pixels are 3000 bytes before base64.
Json::Value JTypeGrayscaleImage::toJsonUncompressed(const GrayscaleImage& image) const {
    const int width = image.getHSize();
    const int height = image.getVSize();
    Json::Value object = imageObject(width, height);
    object["compression"] = "none";
    const long long start = Common::monotonicMilliseconds();
    object["raster"] = Common::base64Encode(imageBytes(image, width, height));
    const long long elapsed = Common::monotonicMilliseconds() - start;
    if (elapsed > kSlowMilliseconds)
        LOG4CXX_TRACE(logger, "JTypeGrayscaleImage toJson took " + std::to_string(elapsed) + "ms for " +
                                  std::to_string(width) + "x" + std::to_string(height));
    return object;
}

Json::Value JTypeGrayscaleImage::toJsonZLibCompressed(const GrayscaleImage& image) const {
    const int width = image.getHSize();
    const int height = image.getVSize();
    Json::Value object = imageObject(width, height);
    object["compression"] = "ZLIB";
    const long long start = Common::monotonicMilliseconds();
    const std::string bytes = imageBytes(image, width, height);
    // Room for the worst case, so that small and noisy images are sent as well.
    const uLong bound = compressBound(static_cast<uLong>(bytes.size()));
    std::uint32_t compressedLength = 0;
    // Starts as a failure, so an image too large for the 32-bit lengths skips the compression and
    // still ends in the error branch.
    ZLibCompress::ZLibError error = ZLibCompress::ZLIB_FAILED;
    std::unique_ptr<unsigned char[]> compressed;
    if (bytes.size() <= std::numeric_limits<std::uint32_t>::max() &&
        bound <= std::numeric_limits<std::uint32_t>::max()) {
        compressed.reset(new unsigned char[bound]);
        error = ZLibCompress::zLibDeflate(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          static_cast<std::uint32_t>(bytes.size()), compressed.get(),
                                          static_cast<std::uint32_t>(bound), compressedLength);
    }
    if (error != ZLibCompress::ZLIB_SUCCESS) {
        const std::string text = "Unable to zlib compress image. Error: " + std::to_string(static_cast<int>(error));
        LOG4CXX_ERROR(logger, text);
        HALVANE_THROW(HalvaneException, Common::utf8ToWide(text));
    }
    // Encodes only the part of the buffer that the stream fills.
    object["raster"] = Common::base64Encode(compressed.get(), compressedLength);
    const long long elapsed = Common::monotonicMilliseconds() - start;
    if (elapsed > kSlowMilliseconds)
        LOG4CXX_TRACE(logger, "JTypeGrayscaleImage toJson took " + std::to_string(elapsed) + "ms for " +
                                  std::to_string(width) + "x" + std::to_string(height));
    return object;
}

GrayscaleImage* JTypeGrayscaleImage::fromJsonRLECompressed(const Json::Value& value) const {
    int width = 0;
    int height = 0;
    if (!readImageSize(value, width, height))
        JAYDEV_REFUSE(kNotGrayscale);
    const std::string code = readText(member(value, "raster"));
    std::unique_ptr<float[]> values(new float[pixelCount(width, height)]);
    if (!readRunLengthCode(code, values.get(), pixelCount(width, height)))
        JAYDEV_REFUSE(kNotGrayscale);
    return new RasterGrayscaleImage(width, height, values.release());
}

GrayscaleImage* JTypeGrayscaleImage::fromJsonUncompressed(const Json::Value& value) const {
    int width = 0;
    int height = 0;
    if (!readImageSize(value, width, height))
        JAYDEV_REFUSE(kNotGrayscale);
    const std::string bytes = Common::base64Decode(readText(member(value, "raster")));
    // Surplus bytes are ignored, but with too few imageOfBytes would read past the end.
    if (bytes.size() < pixelCount(width, height))
        JAYDEV_REFUSE(kNotGrayscale);
    return imageOfBytes(reinterpret_cast<const unsigned char*>(bytes.data()), width, height);
}

// A stream that fails to inflate, or gives the wrong length, yields null here, while a bad size is
// refused. fromJson passes the null on, so its caller sees the same result as for JSON null.
GrayscaleImage* JTypeGrayscaleImage::fromJsonZLibCompressed(const Json::Value& value) const {
    int width = 0;
    int height = 0;
    if (!readImageSize(value, width, height))
        JAYDEV_REFUSE(kNotGrayscale);
    const std::string stream = Common::base64Decode(readText(member(value, "raster")));
    // Without pixels the buffer below still gets one byte, while the capacity passed to
    // zLibInflate stays 0.
    const std::size_t pixels = pixelCount(width, height);
    if (stream.size() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    // Inflation stops at the end of this buffer, however much the stream would give.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[pixels > 0 ? pixels : 1]);
    std::uint32_t length = 0;
    const ZLibCompress::ZLibError error = ZLibCompress::zLibInflate(
        reinterpret_cast<const unsigned char*>(stream.data()), static_cast<std::uint32_t>(stream.size()), bytes.get(),
        static_cast<std::uint32_t>(pixels), length);
    if (error != ZLibCompress::ZLIB_SUCCESS)
        return nullptr;
    // The buffer is not cleared when allocated, so after a short stream its tail would be unset
    // bytes turned into pixels.
    if (length != pixels) {
        LOG4CXX_ERROR(logger, "The ZLIB raster of a " + std::to_string(width) + "x" + std::to_string(height) +
                                  " image holds " + std::to_string(length) + " bytes");
        return nullptr;
    }
    return imageOfBytes(bytes.get(), width, height);
}

// The options are ignored: colour has only the run-length form and writes no "compression" member.
Json::Value JTypeRGBImage::toJson(const void* value, const JTypeOptions&) const {
    if (!value)
        return Json::Value();
    const auto& image = *static_cast<const RGBImage*>(value);
    const int width = image.getHSize();
    const int height = image.getVSize();
    Json::Value object = imageObject(width, height);
    const long long start = Common::monotonicMilliseconds();
    const std::size_t pixels = pixelCount(width, height);
    std::unique_ptr<int[]> values(new int[3 * pixels]);
    int* const data = values.get();
    Common::parallelFor(0, height, [&](int y) {
        // Pixel (x, y) starts at 3 * (y * width + x): at width 10, pixel (2, 1) fills places 36 to
        // 38.
        int* row = data + 3 * static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const RGBValue colour = image.getCenterValue(x, y);
            row[3 * x] = scaledColour(colour.r);
            row[3 * x + 1] = scaledColour(colour.g);
            row[3 * x + 2] = scaledColour(colour.b);
        }
    });
    std::string code;
    // Runs are sought across the channels. Two pixels of one grey are six equal values and take 4
    // characters; two of pure red, 1 0 0 1 0 0, take 12 and save nothing.
    const std::int64_t savings = writeRunLengthCode(data, 3 * pixels, code, &JTypeGrayscaleImage::insertRLECount,
                                                    &JTypeGrayscaleImage::insertRLEValue);
    object["raster"] = std::move(code);
    const long long elapsed = Common::monotonicMilliseconds() - start;
    if (elapsed > kSlowMilliseconds)
        printSlowRunLength("RGBImage", elapsed, width, height, savings);
    return object;
}

void* JTypeRGBImage::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    int width = 0;
    int height = 0;
    if (!readImageSize(value, width, height))
        JAYDEV_REFUSE(kNotRgb);
    const std::string code = readText(member(value, "raster"));
    // Three floats per pixel. They may exceed 1.0: the digits 48 and 0 give 3072 / 2048 = 1.5.
    const std::size_t count = 3 * pixelCount(width, height);
    std::unique_ptr<float[]> values(new float[count]);
    if (!readRunLengthCode(code, values.get(), count))
        JAYDEV_REFUSE(kNotRgb);
    // Cast to RGBImage before it becomes void, to match the cast in the registered destroyer.
    return static_cast<RGBImage*>(new RasterRGBImage(width, height, values.release(), true));
}

}  // namespace Jaydev
