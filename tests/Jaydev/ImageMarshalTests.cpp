/*
 * Pins down the JSON forms of grey and colour images in MarshalJson: exact output, what reading
 * accepts, and how bad input is turned away. Small helpers build images from float lists, write
 * them to text, read them back into owning pointers and flatten grey ones for comparison. Grey
 * images travel as a run-length code, plain bytes or a zlib stream, while colour images use the
 * run-length code alone. Malformed objects raise HalvaneParseException, but a zlib raster that
 * fails to fill its image yields a null image and a log entry. The last test runs both directions
 * on two threads at once.
 */
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "TestJson.h"

#include "LogCapture.h"

#include "Common/Base64.h"
#include "Devices/ColorImages.h"
#include "Devices/Images.h"

#include <zlib.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace JaydevTest;
using Jaydev::MarshalJson;

namespace {

// The values run row by row and must number width × height, which is not checked here. The array
// stays in a unique_ptr until release() hands it to the image.
std::unique_ptr<RasterGrayscaleImage> grey(int width, int height, const std::vector<float>& values) {
    std::unique_ptr<float[]> data(new float[values.size()]);
    std::copy(values.begin(), values.end(), data.get());
    return std::make_unique<RasterGrayscaleImage>(width, height, data.release());
}

// Takes three floats per pixel, interleaved as red, green, blue, so the list must hold 3 × width ×
// height values.
std::unique_ptr<RasterRGBImage> colour(int width, int height, const std::vector<float>& rgb) {
    std::unique_ptr<float[]> data(new float[rgb.size()]);
    std::copy(rgb.begin(), rgb.end(), data.get());
    return std::make_unique<RasterRGBImage>(width, height, data.release(), true);
}

// Without a compression argument the options stay empty, which selects the run-length code.
std::string writeGrey(const GrayscaleImage& image, const char* compression = nullptr) {
    Jaydev::JTypeOptions options;
    if (compression)
        options["compression"] = compression;
    return text(MarshalJson::instance().toJson("GrayscaleImage", &image, options));
}

std::string writeColour(const RGBImage& image) {
    return text(MarshalJson::instance().toJson("RGBImage", &image, {}));
}

// Takes ownership of the untyped pointer from fromJson. The result may be empty, both for JSON
// null and for a zlib raster that does not fill its image, so callers test it before use.
std::unique_ptr<GrayscaleImage> readGrey(const Json::Value& value) {
    return std::unique_ptr<GrayscaleImage>(
        static_cast<GrayscaleImage*>(MarshalJson::instance().fromJson(value, "GrayscaleImage")));
}

std::unique_ptr<RGBImage> readColour(const Json::Value& value) {
    return std::unique_ptr<RGBImage>(static_cast<RGBImage*>(MarshalJson::instance().fromJson(value, "RGBImage")));
}

// Flattens the image in the same row order that grey() takes, so the two lists can be compared
// directly.
std::vector<float> pixels(const GrayscaleImage& image) {
    std::vector<float> out;
    for (int y = 0; y < image.getVSize(); ++y)
        for (int x = 0; x < image.getHSize(); ++x)
            out.push_back(image.getCenterValue(x, y));
    return out;
}

// Sizes are 64-bit so that tests can state widths and heights that do not fit an int. A null
// compression leaves the member out altogether, which is not the same as an empty text.
Json::Value greyObject(const char* compression, long long h, long long v, const std::string& raster) {
    Json::Value object(Json::objectValue);
    if (compression)
        object["compression"] = compression;
    object["h"] = Json::Int64(h);
    object["v"] = Json::Int64(v);
    object["raster"] = raster;
    return object;
}

// The buffer starts at zlib's worst-case size. compress() then puts the real length into the
// variable, and the final resize cuts off the unused tail.
std::string zlibStream(const std::string& bytes) {
    uLongf length = compressBound(bytes.size());
    std::string out(length, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                       bytes.size()),
              Z_OK);
    out.resize(length);
    return out;
}

}  // namespace

// A value token is two base64 digits holding the value × 2048, rounded: gA is 32 × 64 + 0 = 2048,
// or 1.0, and QA is 16 × 64 = 1024, or 0.5. A slash in first place starts a run token instead,
// whose second digit tells how many more times the last value repeats.
TEST(ImageMarshal, GreyRunLengthCodeHasItsExactTokens) {
    struct Case {
        int width;
        std::vector<float> values;
        const char* raster;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Five ones give gA/E: one value and E = 4 repeats. A digit counts to 63 at most, so 64 equal
    // pixels fill gA//, the 65th needs a new value token, and 130 split into 64 + 64 + 2. Values
    // outside 0 to 1 are clamped, and NaN becomes zero and can share a run with a real zero. In
    // the last case 0.5 rounds up to 1, written AB, and 2015 = 31 × 64 + 31 gives ff.
    const Case cases[] = {
        {1, {1.0f}, "gA"},
        {1, {0.0f}, "AA"},
        {1, {0.5f}, "QA"},
        {1, {2.0f}, "gA"},
        {1, {-1.0f}, "AA"},
        {1, {nan}, "AA"},
        {3, {nan, 0.0f, 1.0f}, "AA/BgA"},
        {5, std::vector<float>(5, 1.0f), "gA/E"},
        {64, std::vector<float>(64, 1.0f), "gA//"},
        {65, std::vector<float>(65, 1.0f), "gA//gA"},
        {130, std::vector<float>(130, 0.0f), "AA//AA//AA/B"},
        {4, {0.25f, 0.25f, 0.75f, 0.25f}, "IA/BYAIA"},
        {2, {0.5f / 2048, 2015.0f / 2048}, "ABff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raster);
        const auto image = grey(c.width, 1, c.values);
        EXPECT_EQ(writeGrey(*image), "{\"compression\":\"RLE\",\"h\":" + std::to_string(c.width) + ",\"raster\":\"" +
                                         c.raster + "\",\"v\":1}");
    }
    // The option is compared exactly; anything but "none" and "ZLIB" is the run-length code.
    const auto one = grey(1, 1, {1.0f});
    EXPECT_EQ(writeGrey(*one, "zlib"), "{\"compression\":\"RLE\",\"h\":1,\"raster\":\"gA\",\"v\":1}");
    EXPECT_EQ(writeGrey(*one, "None"), "{\"compression\":\"RLE\",\"h\":1,\"raster\":\"gA\",\"v\":1}");
}

TEST(ImageMarshal, GreyRunLengthCodeReadsBack) {
    struct Case {
        const char* compression;
        int width;
        int height;
        const char* raster;
        std::vector<float> values;
    };
    // Reading accepts more than writing produces. A run with no value before it repeats zero, so
    // /CgA reads as 0, 0, 1. The token +/ is the largest, 62 × 64 + 63 = 4031, because a first
    // digit of 63 would be the slash, and it is not clamped to 1. In gA/Fjunk! the run of five is
    // cut at the second pixel and the rest is ignored. A width of zero gives a valid empty image.
    const Case cases[] = {
        {"RLE", 2, 1, "gA/B", {1.0f, 1.0f}},
        {"RLE", 1, 1, "QA", {0.5f}},
        {"zlib", 2, 1, "gA/B", {1.0f, 1.0f}},
        {nullptr, 2, 1, "gAQA", {1.0f, 0.5f}},
        {"RLE", 3, 1, "/CgA", {0.0f, 0.0f, 1.0f}},
        {"RLE", 2, 2, "gA/BAA/B", {1.0f, 1.0f, 0.0f, 0.0f}},
        {"RLE", 1, 1, "+/", {4031.0f / 2048}},
        {"RLE", 2, 1, "gA/Fjunk!", {1.0f, 1.0f}},
        {"RLE", 0, 5, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raster);
        const auto image = readGrey(greyObject(c.compression, c.width, c.height, c.raster));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getHSize(), c.width);
        EXPECT_EQ(image->getVSize(), c.height);
        EXPECT_EQ(pixels(*image), c.values);
        EXPECT_NE(dynamic_cast<RasterGrayscaleImage*>(image.get()), nullptr);
    }
    const auto boolean = readGrey(json("{\"h\":1,\"v\":1,\"raster\":true}"));  // the text "true"
    ASSERT_NE(boolean, nullptr);
    // The digits t = 45 and r = 43 make the single pixel; the two letters after them are left over
    // and ignored.
    EXPECT_EQ(pixels(*boolean), std::vector<float>{(45 * 64 + 43) / 2048.0f});
    EXPECT_EQ(readGrey(Json::Value()), nullptr);
}

TEST(ImageMarshal, GreyBytesAreWrittenPlainOrDeflated) {
    const auto image = grey(2, 1, {0.0f, 1.0f});
    EXPECT_EQ(writeGrey(*image, "none"), "{\"compression\":\"none\",\"h\":2,\"raster\":\"AP8=\",\"v\":1}");
    // A zlib stream of two bytes is longer than they are; it still goes out whole.
    EXPECT_EQ(writeGrey(*image, "ZLIB"), "{\"compression\":\"ZLIB\",\"h\":2,\"raster\":\"eJxj+A8AAQEBAA==\",\"v\":1}");
    const auto half = grey(3, 4, std::vector<float>(12, 0.5f));
    EXPECT_EQ(writeGrey(*half, "ZLIB"), "{\"compression\":\"ZLIB\",\"h\":3,\"raster\":\"eJxraEAAACcMBgE=\",\"v\":4}");

    // Both pixel values survive exactly, since 0.0 and 1.0 are the two ends of the byte scale.
    for (const char* compression : {"none", "ZLIB"}) {
        SCOPED_TRACE(compression);
        const auto back = readGrey(json(writeGrey(*image, compression)));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(pixels(*back), (std::vector<float>{0.0f, 1.0f}));
    }
    // The length 4 is passed explicitly because the data begins with a zero byte, at which a plain
    // C string would end. Each byte is divided by 255, so 0x33 = 51 reads as 0.2.
    const auto plain = readGrey(greyObject("none", 2, 2, Common::base64Encode(std::string("\x00\x33\x66\xff", 4))));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(pixels(*plain), (std::vector<float>{0.0f, 0x33 / 255.0f, 0x66 / 255.0f, 1.0f}));
    // Bytes past the last pixel are ignored.
    const auto longer = readGrey(greyObject("none", 1, 1, "/wAA"));
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(pixels(*longer), std::vector<float>{1.0f});
}

TEST(ImageMarshal, LargeImagesComeBackUnchanged) {
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    std::vector<float> values(static_cast<std::size_t>(kWidth) * kHeight);
    // Every value is a whole number of 255ths, so one byte per pixel loses nothing. Dividing x by
    // 8 gives stretches of eight equal pixels along a row.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            values[static_cast<std::size_t>(y) * kWidth + x] = static_cast<float>((x / 8 + y) % 256) / 255.0f;
    const auto ramp = grey(kWidth, kHeight, values);
    // 0.6 is 153/255, so this image too fits the byte scale exactly, while being one single value
    // throughout.
    const auto uniform = grey(kWidth, kHeight, std::vector<float>(values.size(), 0.6f));
    for (const char* compression : {"none", "ZLIB"}) {
        SCOPED_TRACE(compression);
        for (const GrayscaleImage* image : std::vector<const GrayscaleImage*>{ramp.get(), uniform.get()}) {
            const auto back = readGrey(json(writeGrey(*image, compression)));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(pixels(*back), pixels(*image));
        }
    }
    // The run-length code keeps 1/2048 steps: every value within half a step.
    const auto back = readGrey(json(writeGrey(*ramp)));
    ASSERT_NE(back, nullptr);
    const std::vector<float> read = pixels(*back);
    // ASSERT ends the test at the first bad pixel, where EXPECT could report some two million of
    // them.
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_NEAR(read[i], values[i], 0.5f / 2048) << i;
}

TEST(ImageMarshal, HostileGreyObjectsAreRefusedCleanly) {
    struct Case {
        const char* what;
        Json::Value object;
        const char* message;
    };
    const char* refused = "JSON value is not a GrayscaleImage";
    // Several sizes are chosen to look harmless after 32-bit arithmetic: 4294967297 is 2^32 + 1
    // and would shrink to 1, and 65536 × 65536 is 2^32 and would wrap to 0. The largest image
    // allowed has 2^25 pixels. A raster must supply every pixel, so gA/B, which is two, cannot
    // fill a width of four. Members that cannot become text carry a different message from the
    // general refusal.
    const Case cases[] = {
        {"a raster one pixel short", greyObject("RLE", 2, 1, "gA"), refused},
        {"half a value token", greyObject("RLE", 1, 1, "g"), refused},
        {"a character outside the alphabet", greyObject("RLE", 1, 1, "g!"), refused},
        {"a run token cut short", greyObject("RLE", 2, 1, "gA/"), refused},
        {"a run of none", greyObject("RLE", 2, 1, "gA/AgA"), refused},
        {"a run past the code", greyObject("RLE", 4, 1, "gA/B"), refused},
        {"no raster for pixels", greyObject(nullptr, 1, 1, ""), refused},
        {"a negative width", greyObject("RLE", -1, 1, "gA"), refused},
        {"a width beyond 32 bits", greyObject("RLE", 4294967297LL, 1, "gA"), refused},
        {"a height of 2^31", greyObject("RLE", 1, 2147483648LL, "gA"), refused},
        {"65536 x 65536", greyObject("RLE", 65536, 65536, "AA//"), refused},
        {"one pixel above the limit", greyObject("RLE", (1 << 25) + 1, 1, "AA//"), refused},
        {"a bare 2^25 x 2", greyObject("none", 1 << 25, 2, ""), refused},
        {"one byte for two pixels", greyObject("none", 2, 1, "AA=="), refused},
        {"no bytes", greyObject("none", 1, 1, "!!!!"), refused},
        {"a width as text", json("{\"h\":\"1\",\"v\":1,\"raster\":\"gA\"}"), refused},
        {"a real width beyond 32 bits", json("{\"h\":3e9,\"v\":1,\"raster\":\"gA\"}"), refused},
        {"no height", json("{\"h\":1,\"raster\":\"gA\"}"), refused},
        {"no raster", json("{\"h\":1,\"v\":1}"), refused},
        {"an array", json("[1,1,\"gA\"]"), refused},
        {"a number", json("7"), refused},
        {"a raster that is a number", json("{\"h\":1,\"v\":1,\"raster\":5}"), "Type is not convertible to string"},
        {"a raster that is an object", json("{\"h\":1,\"v\":1,\"raster\":{},\"compression\":\"none\"}"),
         "Type is not convertible to string"},
        {"a compression that is a number", json("{\"h\":1,\"v\":1,\"raster\":\"gA\",\"compression\":1}"),
         "Type is not convertible to string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const auto image = readGrey(c.object);
            // Returning null counts as a failure too, reported as width -1: these objects must
            // raise an exception, not quietly give no image.
            ADD_FAILURE() << "read an image of " << (image ? image->getHSize() : -1);
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), c.message);
        }
    }
}

// The size and the base64 text are well formed here, and the trouble shows only on inflating. Such
// rasters give a null image and a log entry, where the malformed objects of the previous test
// raise an exception.
TEST(ImageMarshal, ZlibRastersThatDoNotFillTheImageGiveNoImage) {
    PlyraTest::LogCapture zlibLog("Common.ZLibCompress");
    PlyraTest::LogCapture marshalLog("Jaydev.MarshalTypes");
    // A stream of 1000 bytes for 2000 pixels.
    const std::string shortStream = Common::base64Encode(zlibStream(std::string(1000, '\x7f')));
    EXPECT_EQ(readGrey(greyObject("ZLIB", 2000, 1, shortStream)), nullptr);
    EXPECT_TRUE(marshalLog.contains("The ZLIB raster of a 2000x1 image holds 1000 bytes"));
    // Ten megabytes of zeros for 1000 pixels: inflation stops at the image's end.
    const std::string bomb = zlibStream(std::string(10 * 1024 * 1024, '\0'));
    // Makes sure the input really is tiny beside the ten megabytes it stands for, so that the
    // output limit is what gets tested.
    ASSERT_LT(bomb.size(), 20000u);
    EXPECT_EQ(readGrey(greyObject("ZLIB", 1000, 1, Common::base64Encode(bomb))), nullptr);
    // The list is compared whole, which also shows that the short stream above left no message in
    // this log: it inflated without error and was rejected afterwards by its length.
    EXPECT_EQ(zlibLog.messages(),
              std::vector<std::string>{"Zlib inflate - uncompressed buffer is too small to hold data."});
    // Emptied so that the next exact comparison sees only its own message.
    zlibLog.clear();
    // Not a zlib stream at all.
    EXPECT_EQ(readGrey(greyObject("ZLIB", 2, 1, "AAAA")), nullptr);
    // -3 is zlib's Z_DATA_ERROR, its code for corrupt input.
    EXPECT_EQ(zlibLog.messages(), std::vector<std::string>{"Zlib inflate - error: -3"});
    // Exactly one byte per pixel reads.
    const auto exact =
        readGrey(greyObject("ZLIB", 1000, 1, Common::base64Encode(zlibStream(std::string(1000, '\xff')))));
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(pixels(*exact), std::vector<float>(1000, 1.0f));
}

TEST(ImageMarshal, ColourRunLengthCodeSpansChannelsAndClampsOnlyWhenWritten) {
    struct Case {
        int width;
        std::vector<float> rgb;
        const char* raster;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Six ones in two pixels form one run, gA/F, which passes over channel and pixel borders.
    // Colour is clamped to the token range and not to 1, so 2.0 becomes +/, or 4031/2048. Runs are
    // found before clamping: 2, 3, 2 end up as equal tokens yet stay three separate ones. NaN has
    // already become zero by then, so it shares a run with the 0.0 after it, while -1 gets its own
    // AA.
    const Case cases[] = {
        {2, std::vector<float>(6, 1.0f), "gA/F"}, {1, {2.0f, 0.0f, 0.0f}, "+/AA/B"},
        {1, {2.0f, 3.0f, 2.0f}, "+/+/+/"},        {1, {-1.0f, nan, 0.0f}, "AAAA/B"},
        {1, {1e30f, -1e30f, 0.5f}, "+/AAQA"},     {1, {0.5f, 0.5f, 0.25f}, "QA/BIA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raster);
        const auto image = colour(c.width, 1, c.rgb);
        EXPECT_EQ(writeColour(*image),
                  "{\"h\":" + std::to_string(c.width) + ",\"raster\":\"" + c.raster + "\",\"v\":1}");
    }
    // The tokens unfold to 1, 1, 0.5 for the first pixel and 0, 0, 0 for the second. The
    // compression member says "none", yet the raster is still read as run-length code.
    const auto back = readColour(json("{\"h\":2,\"v\":1,\"raster\":\"gA/BQAAA/C\",\"compression\":\"none\"}"));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(dynamic_cast<RasterRGBImage*>(back.get()), nullptr);
    const RGBValue first = back->getCenterValue(0, 0);
    const RGBValue second = back->getCenterValue(1, 0);
    EXPECT_EQ(first.r, 1.0f);
    EXPECT_EQ(first.g, 1.0f);
    EXPECT_EQ(first.b, 0.5f);
    EXPECT_EQ(second.r, 0.0f);
    EXPECT_EQ(second.g, 0.0f);
    EXPECT_EQ(second.b, 0.0f);
    EXPECT_EQ(readColour(Json::Value()), nullptr);
}

TEST(ImageMarshal, HostileColourObjectsAreRefusedCleanly) {
    const char* refused = "JSON value is not a RGBImage";
    // A 1 × 1 colour image needs three values, so gAQA with two is too short, although it would do
    // for two grey pixels. The other cases break a token, leave the alphabet, give an impossible
    // size, omit the height or are not an object.
    const Json::Value cases[] = {
        json("{\"h\":1,\"v\":1,\"raster\":\"gAQA\"}"),
        json("{\"h\":1,\"v\":1,\"raster\":\"gA/\"}"),
        json("{\"h\":1,\"v\":1,\"raster\":\"gA~~gA\"}"),
        json("{\"h\":-1,\"v\":1,\"raster\":\"gA/C\"}"),
        json("{\"h\":65536,\"v\":65536,\"raster\":\"gA/C\"}"),
        json("{\"h\":1,\"raster\":\"gA/C\"}"),
        json("[]"),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c));
        try {
            readColour(c);
            ADD_FAILURE() << "read";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), refused);
        }
    }
}

TEST(ImageMarshal, FullImagesEncodeAndDecodeWhileOthersDoTheSame) {
    // Row loops run in parallel; two callers at once share the source images as readers.
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    std::vector<float> values(static_cast<std::size_t>(kWidth) * kHeight);
    std::vector<float> rgb(3 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The remainder runs from 0 to 2048, so the values are whole 2048ths from 0.0 to 1.0. The
        // run-length code keeps these exactly, as it does the 0, 0.5 and 1 used in the other
        // channels, which allows comparison without a tolerance.
        values[i] = static_cast<float>(i % 2049) / 2048.0f;
        rgb[3 * i] = values[i];
        rgb[3 * i + 1] = 0.5f;
        rgb[3 * i + 2] = static_cast<float>((i / 7) % 3) / 2.0f;
    }
    const auto greyImage = grey(kWidth, kHeight, values);
    const auto colourImage = colour(kWidth, kHeight, rgb);
    // Does a full round trip of both images and touches only the shared sources, which it never
    // changes. Everything it decodes is local to the call, so the two threads need no lock between
    // them.
    auto work = [&] {
        const auto g = readGrey(MarshalJson::instance().toJson("GrayscaleImage", greyImage.get(), {}));
        if (!g || pixels(*g) != values)
            ADD_FAILURE() << "grey image changed";
        const auto c = readColour(MarshalJson::instance().toJson("RGBImage", colourImage.get(), {}));
        if (!c) {
            ADD_FAILURE() << "no colour image";
            return;
        }
        // Colour is sampled at every 97th row and 13th column to keep the check short, while the
        // grey image above is compared in full.
        for (int y = 0; y < kHeight; y += 97)
            for (int x = 0; x < kWidth; x += 13) {
                const RGBValue v = c->getCenterValue(x, y);
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
                if (v.r != rgb[3 * i] || v.g != rgb[3 * i + 1] || v.b != rgb[3 * i + 2])
                    ADD_FAILURE() << "colour pixel " << x << "," << y;
            }
    };
    std::thread other(work);
    work();
    // The thread uses the images and lists of this function by reference, so it must finish before
    // they go out of scope.
    other.join();
}
