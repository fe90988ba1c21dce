/*
 * Hands the message to the base exception and keeps the numeric code beside it.
 */
#include "PlyraScreen/ObjLoadException.h"

namespace PlyraScreen {

ObjLoadException::ObjLoadException(std::int32_t code, std::wstring message)
    : HalvaneException(std::move(message)), errorCode(code) {}

ObjLoadException::~ObjLoadException() = default;

}  // namespace PlyraScreen
