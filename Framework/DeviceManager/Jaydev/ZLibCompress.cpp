/*
 * Packs and unpacks a whole buffer in one call, with a zlib stream that lives on the stack for
 * that call only. Both functions set up the stream, run it against the caller's fixed output, and
 * end it on each path after a successful set-up, since zlib allocates internal state there. The
 * output length is written on success alone, so callers must look at the result first.
 */
#include "DeviceManager/Jaydev/ZLibCompress.h"

#include <log4cxx/logger.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace Jaydev {
namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("Common.ZLibCompress"));

// zlib wants a writable output pointer even for an empty buffer.
unsigned char* outputOrDummy(unsigned char* output, unsigned char& dummy) {
    return output ? output : &dummy;
}

}  // namespace

ZLibCompress::ZLibError ZLibCompress::zLibDeflate(const unsigned char* input, std::uint32_t inputLength,
                                                  unsigned char* output, std::uint32_t capacity,
                                                  std::uint32_t& outputLength) {
    z_stream stream;
    // The zeroed allocator fields make zlib use its default allocation functions.
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return ZLIB_INIT_FAILED;
    unsigned char dummy = 0;
    // The cast is needed because zlib declares the pointer without const; it only reads from it. A
    // null input counts as empty whatever length was given.
    stream.next_in = const_cast<Bytef*>(input ? input : &dummy);
    stream.avail_in = input ? inputLength : 0;
    stream.next_out = outputOrDummy(output, dummy);
    stream.avail_out = output ? capacity : 0;
    ZLibError result = ZLIB_FAILED;
    const int first = deflate(&stream, Z_NO_FLUSH);
    // With no input at all there is nothing to do before the finish; zlib says so with Z_BUF_ERROR.
    if (first == Z_OK || (first == Z_BUF_ERROR && stream.avail_in == 0 && inputLength == 0)) {
        // One finishing call must reach the end of the stream. If the output fills up first, zlib
        // returns another code and the result stays ZLIB_FAILED.
        if (deflate(&stream, Z_FINISH) == Z_STREAM_END) {
            outputLength = static_cast<std::uint32_t>(stream.total_out);
            result = ZLIB_SUCCESS;
        }
    }
    deflateEnd(&stream);
    return result;
}

ZLibCompress::ZLibError ZLibCompress::zLibInflate(const unsigned char* input, std::uint32_t inputLength,
                                                  unsigned char* output, std::uint32_t capacity,
                                                  std::uint32_t& outputLength) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    unsigned char dummy = 0;
    stream.next_in = const_cast<Bytef*>(input ? input : &dummy);
    stream.avail_in = input ? inputLength : 0;
    if (inflateInit(&stream) != Z_OK)
        return ZLIB_INIT_FAILED;
    stream.next_out = outputOrDummy(output, dummy);
    stream.avail_out = output ? capacity : 0;
    ZLibError result;
    // Z_OK here means progress without reaching the end of the stream. With input left over, the
    // output ran out; with all input read, the case falls through to ZLIB_FAILED.
    const int code = inflate(&stream, Z_NO_FLUSH);
    if (code == Z_STREAM_END) {
        outputLength = static_cast<std::uint32_t>(stream.total_out);
        result = ZLIB_SUCCESS;
    } else if (code == Z_BUF_ERROR || (code == Z_OK && stream.avail_in > 0)) {
        LOG4CXX_ERROR(logger, "Zlib inflate - uncompressed buffer is too small to hold data.");
        result = ZLIB_BUFFER_TOO_SMALL;
    } else {
        LOG4CXX_ERROR(logger, "Zlib inflate - error: " + std::to_string(code));
        result = ZLIB_FAILED;
    }
    inflateEnd(&stream);
    return result;
}

}  // namespace Jaydev
