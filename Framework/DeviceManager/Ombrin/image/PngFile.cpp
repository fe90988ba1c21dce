#include "DeviceManager/Ombrin/image/PngFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

// libpng reports errors by a long jump back to the last setjmp. A jump must not skip a
// destructor, so every call into the library that can fail runs in a step function over a
// plain job record, started by runGuarded; objects with destructors (the image, the row table,
// the file) live in the caller of runGuarded, which the jump never leaves. Our callbacks run
// inside libpng's C frames: they let no exception out and report through png_error only
// after every object of their own is gone.

namespace {

// Widest and tallest PNG the reader takes: a row of libpng's own buffers stays below 8 MB,
// whatever the file claims.
constexpr png_uint_32 kMaxPngDimension = png_uint_32(1) << 20;

// What a file claims is held against the bytes it has, so that a few bytes cannot make the
// reader take gigabytes. deflate packs at most 1032 bytes into one, so neither the image data
// nor a chunk that libpng holds whole (a text, a profile, each inflated when compressed) can
// come to more than kMaxInflation times the file's bytes. libpng's own blocks are refused
// above that (at least kMinPngBlockBytes, for the row buffers of the widest image; at most
// kMaxPngBlockBytes, also the bound for a stream of unknown length): libpng then skips the
// chunk as it does when memory runs out, or fails the read. The image itself is held to the
// same rule (and to kMaxPngImageBytes).
constexpr std::int64_t kMaxInflation = 1100;
constexpr std::int64_t kMinPngBlockBytes = std::int64_t(16) << 20;
constexpr std::int64_t kMaxPngBlockBytes = std::int64_t(64) << 20;

// The largest block libpng may take for a file of `available` bytes (-1: unknown).
std::int64_t pngBlockLimit(std::int64_t available) {
    if (available < 0)
        return kMaxPngBlockBytes;
    return std::clamp((available + 1) * kMaxInflation, kMinPngBlockBytes, kMaxPngBlockBytes);
}

// libpng's allocation functions; the memory pointer is the block limit of the read.
png_voidp limitedMalloc(png_structp png, png_alloc_size_t size) {
    const auto* limit = static_cast<const std::int64_t*>(png_get_mem_ptr(png));
    if (limit && size > png_alloc_size_t(*limit))
        return nullptr;
    return std::malloc(size);
}

void plainFree(png_structp, png_voidp block) {
    std::free(block);
}

// The bytes from the stream's position to its end, or -1 when the stream cannot tell.
std::int64_t bytesLeft(std::istream& stream) {
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.clear();
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || !stream)
        return -1;
    return std::int64_t(end - here);
}

// libpng's reports, through handlers of our own so that nothing is printed: an error's words
// are kept for the caller (the handler then jumps back to runGuarded, as libpng's own does),
// warnings are dropped. The record is plain, so that a jump may pass over it.
struct PngReport {
    char reason[160] = {};
};
static_assert(std::is_trivially_destructible_v<PngReport>, "a long jump must not skip a destructor");

[[noreturn]] void keepError(png_structp png, png_const_charp message) {
    if (auto* report = static_cast<PngReport*>(png_get_error_ptr(png)))
        std::snprintf(report->reason, sizeof report->reason, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void dropWarning(png_structp, png_const_charp) {}

using Step = void (*)(void* job);

bool runGuarded(png_structp png, Step step, void* job) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    step(job);
    return true;
}

// ---- reading

struct PngReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::istream* stream = nullptr;
    std::int64_t available = -1;  // bytes after the signature, -1 when unknown
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::int32_t format = 0;
    png_size_t rowBytes = 0;
    png_byte channels = 0;
    png_bytepp rows = nullptr;
};
static_assert(std::is_trivially_destructible_v<PngReadJob>, "a long jump must not skip a destructor");

void readFromStream(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    bool complete = false;
    try {
        job->stream->read(reinterpret_cast<char*>(data), std::streamsize(length));
        complete = job->stream->gcount() == std::streamsize(length);
    } catch (...) {
        complete = false;
    }
    if (!complete)
        png_error(png, "Read Error");
}

void readHeaderStep(void* opaque) {
    auto* job = static_cast<PngReadJob*>(opaque);
    png_structp png = job->png;
    png_infop info = job->info;
    png_set_read_fn(png, job, readFromStream);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    std::int32_t layout = 1;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: layout = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: layout = 4; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: layout = 2; break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        // A transparency chunk would make the expansion add an alpha channel; the layout
        // comes from the colour type alone, so the alpha is dropped again.
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_strip_alpha(png);
        break;
    default: break;
    }
    if (bitDepth < 8 && colorType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    std::int32_t format = layout;
    if (bitDepth == 16) {
        png_set_swap(png);
        format |= 0x10;
    }
    png_read_update_info(png, info);

    job->width = width;
    job->height = height;
    job->format = format;
    job->rowBytes = png_get_rowbytes(png, info);
    job->channels = png_get_channels(png, info);
}

void readRowsStep(void* opaque) {
    auto* job = static_cast<PngReadJob*>(opaque);
    png_read_image(job->png, job->rows);
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

image_t readPng(std::istream& stream, std::string& text, std::string& reason) {
    png_byte signature[8];
    if (!stream.read(reinterpret_cast<char*>(signature), sizeof signature) ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        reason = "not a PNG file (no PNG signature)";
        return image_t();
    }

    const std::int64_t available = bytesLeft(stream);
    const std::int64_t blockLimit = pngBlockLimit(available);  // outlives the read structs
    PngReport report;                                          // outlives the read structs too
    ReadStructs structs;
    structs.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &report, keepError, dropWarning,
                                           const_cast<std::int64_t*>(&blockLimit), limitedMalloc, plainFree);
    if (structs.png)
        structs.info = png_create_info_struct(structs.png);
    if (!structs.png || !structs.info) {
        reason = "the PNG reader could not be made";
        return image_t();
    }

    PngReadJob job;
    job.png = structs.png;
    job.info = structs.info;
    job.stream = &stream;
    job.available = available;
    if (!runGuarded(structs.png, readHeaderStep, &job)) {
        reason = report.reason;
        return image_t();
    }

    // The decoded rows must be exactly the rows of the image's layout, and the buffer bounded.
    const std::int64_t bytes = imageSizeInBytes(job.format, std::int32_t(job.width), std::int32_t(job.height));
    const std::int64_t rowBytes = std::int64_t(job.width) * bytesPerPixel(job.format);
    if (job.width == 0 || job.height == 0 || job.width > kMaxPngDimension || job.height > kMaxPngDimension ||
        bytes > kMaxPngImageBytes || std::int64_t(job.rowBytes) != rowBytes ||
        job.channels != imageChannelCount(job.format) ||
        (job.available >= 0 && bytes > (job.available + 1) * kMaxInflation)) {
        reason = "the image of " + std::to_string(job.width) + " x " + std::to_string(job.height) +
                 " pixels is empty, larger than the reader takes or than the file could hold, or of a layout "
                 "it does not read";
        return image_t();
    }

    image_t image(job.format, std::int32_t(job.width), std::int32_t(job.height));
    std::vector<png_bytep> rows(job.height);
    for (png_uint_32 y = 0; y < job.height; ++y)
        rows[y] = image.pixels() + std::int64_t(y) * rowBytes;
    job.rows = rows.data();
    if (!runGuarded(structs.png, readRowsStep, &job)) {
        reason = report.reason;
        return image_t();
    }

    // The text chunks met so far stand before the image data; other tools may put texts of
    // their own before the "xml" one.
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(structs.png, structs.info, &texts, &count);
    for (int i = 0; texts && i < count; ++i) {
        const png_text& chunk = texts[i];
        if (!chunk.key || std::strcmp(chunk.key, "xml") != 0)
            continue;
        const std::size_t length =
            chunk.compression >= PNG_ITXT_COMPRESSION_NONE ? chunk.itxt_length : chunk.text_length;
        text.assign(chunk.text ? chunk.text : "", chunk.text ? length : 0);
        break;
    }
    reason.clear();
    return image;
}

// ---- writing

struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
    std::FILE* file = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_bytepp rows = nullptr;
    png_textp text = nullptr;
};
static_assert(std::is_trivially_destructible_v<PngWriteJob>, "a long jump must not skip a destructor");

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    bool appended = false;
    try {
        job->out->insert(job->out->end(), data, data + length);
        appended = true;
    } catch (...) {
        appended = false;
    }
    if (!appended)
        png_error(png, "Write Error");
}

void setHeader(const PngWriteJob* job) {
    png_set_IHDR(job->png, job->info, job->width, job->height, job->bitDepth, job->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
}

void writeBufferStep(void* opaque) {
    auto* job = static_cast<PngWriteJob*>(opaque);
    png_set_write_fn(job->png, job, appendToVector, nullptr);
    setHeader(job);
    png_set_rows(job->png, job->info, job->rows);
    if (job->text)
        png_set_text(job->png, job->info, job->text, 1);
    png_write_png(job->png, job->info, PNG_TRANSFORM_SWAP_ENDIAN, nullptr);
}

void writeFileStep(void* opaque) {
    auto* job = static_cast<PngWriteJob*>(opaque);
    png_init_io(job->png, job->file);
    setHeader(job);
    png_write_info(job->png, job->info);
    if (job->bitDepth == 16)
        png_set_swap(job->png);
    png_write_image(job->png, job->rows);
    png_write_end(job->png, nullptr);
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

bool writableAsItIs(std::int32_t format) {
    const std::int32_t layout = imageLayoutCode(format);
    const std::int32_t depth = imageDepthCode(format);
    return layout >= 1 && layout <= 4 && (depth == 0x00 || depth == 0x10);
}

int colorTypeOf(std::int32_t format) {
    switch (imageLayoutCode(format)) {
    case 1: return PNG_COLOR_TYPE_RGB;
    case 2: return PNG_COLOR_TYPE_RGB_ALPHA;
    case 3: return PNG_COLOR_TYPE_GRAY;
    default: return PNG_COLOR_TYPE_GRAY_ALPHA;
    }
}

// Fills the header fields and the row table of a job; false for an image that has no rows to
// give (moved-away pixels, a negative size).
bool prepare(const image_t& image, PngWriteJob& job, std::vector<png_bytep>& rows) {
    if (!image.hasPixels() || image.width() < 0 || image.height() < 0)
        return false;
    job.width = png_uint_32(image.width());
    job.height = png_uint_32(image.height());
    job.bitDepth = imageDepthCode(image.format()) == 0x10 ? 16 : 8;
    job.colorType = colorTypeOf(image.format());
    const std::int64_t rowBytes = std::int64_t(image.width()) * image.bytesPerPixel();
    rows.resize(std::size_t(image.height()));
    auto* pixels = const_cast<std::uint8_t*>(image.pixels());  // the library only reads the rows
    for (std::int32_t y = 0; y < image.height(); ++y)
        rows[std::size_t(y)] = pixels + std::int64_t(y) * rowBytes;
    job.rows = rows.data();
    return true;
}

// The library's write structures for `image`, and the job that writes its rows with them.
bool startWrite(const image_t& image, WriteStructs& structs, PngWriteJob& job, std::vector<png_bytep>& rows) {
    // No report is kept: the writers answer only whether they wrote.
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, keepError, dropWarning);
    if (!structs.png)
        return false;
    structs.info = png_create_info_struct(structs.png);
    if (!structs.info)
        return false;
    job.png = structs.png;
    job.info = structs.info;
    return prepare(image, job, rows);
}

bool writeToBuffer(std::vector<std::uint8_t>& out, const image_t& image, const std::string& text) {
    if (!writableAsItIs(image.format()))
        return false;
    WriteStructs structs;
    PngWriteJob job;
    std::vector<png_bytep> rows;
    if (!startWrite(image, structs, job, rows))
        return false;
    job.out = &out;

    char key[] = "xml";
    png_text chunk{};
    if (!text.empty()) {
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = key;
        chunk.text = const_cast<char*>(text.c_str());  // copied by the library, up to the first zero byte
        job.text = &chunk;
    }
    return runGuarded(structs.png, writeBufferStep, &job);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool writeToFile(const std::string& path, const image_t& image) {
    if (!writableAsItIs(image.format())) {
        const std::int32_t depth = imageDepthCode(image.format());
        const std::int32_t target =
            depth != 0x00 && depth != 0x10 ? (imageLayoutCode(image.format()) | 0x10) : image.format();
        const image_t converted = image.convertTo(target);
        if (!writableAsItIs(converted.format()))
            return false;
        return writeToFile(path, converted);
    }

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    WriteStructs structs;
    PngWriteJob job;
    std::vector<png_bytep> rows;
    if (!startWrite(image, structs, job, rows))
        return false;
    job.file = file.get();
    if (!runGuarded(structs.png, writeFileStep, &job))
        return false;
    // What the library buffered must reach the disk too.
    return std::fflush(file.get()) == 0;
}

}  // namespace

image_t readPngFromStream(std::istream& stream, std::string& text, std::string& reason) {
    try {
        return readPng(stream, text, reason);
    } catch (const std::exception& e) {
        reason = e.what();
        return image_t();
    }
}

image_t readPngFromStream(std::istream& stream, std::string& text) {
    std::string reason;
    return readPngFromStream(stream, text, reason);
}

image_t readPngFromBuffer(const std::vector<std::uint8_t>& bytes, std::string& text, std::string& reason) {
    try {
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        return readPng(stream, text, reason);
    } catch (const std::exception& e) {
        reason = e.what();
        return image_t();
    }
}

image_t readPngFromBuffer(const std::vector<std::uint8_t>& bytes, std::string& text) {
    std::string reason;
    return readPngFromBuffer(bytes, text, reason);
}

bool writePngToBuffer(std::vector<std::uint8_t>& out, const image_t& image, const std::string& text) {
    try {
        return writeToBuffer(out, image, text);
    } catch (const std::exception&) {
        return false;
    }
}

bool writePngToBuffer(std::vector<std::uint8_t>& out, const image_t& image) {
    return writePngToBuffer(out, image, std::string());
}

bool writePngFile(const std::string& path, const image_t& image) {
    try {
        return writeToFile(path, image);
    } catch (const std::exception&) {
        return false;
    }
}
