// The JSON mesh text a projector of the main family stores as its warp: read into a thin-plate
// spline warp, solved, mapped both ways and written as XML, as a downloaded warp is read. A
// mesh read is written again point by point (as the plug-in writes meshes) and must read back
// with the same size and the same points. Refusals answer null; nothing may escape.
#include "FuzzSupport.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/JsonMesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "Common/Point.h"
#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

using Halvane::Transforms::RadialBasisFunction;

namespace {

std::string meshText(const RadialBasisFunction& function) {
    std::string text = "{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":" + std::to_string(function.getWidth()) +
                       ",\"height\":" + std::to_string(function.getHeight()) +
                       ",\"numPoints\":" + std::to_string(function.numPoints()) + ",\"points\":[";
    for (int i = 0; i < function.numPoints(); ++i) {
        if (i)
            text += ',';
        text += function.getPointAt(i)->toJson();
    }
    return text + "]}}";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = PlyraFuzz::text(data, size);
    const std::unique_ptr<RadialBasisFunction> function =
        Halvane::Transforms::createRadialBasisFunctionFromJsonMesh(text);
    if (!function)
        return 0;
    function->doThinPlateSpline();
    const double width = function->getWidth(), height = function->getHeight();
    for (const Point2D at : {Point2D(0.0, 0.0), Point2D(width, height), Point2D(width / 2, height / 3)}) {
        const auto forward = function->mapForward(at);
        (void)function->mapBackward(forward);
    }
    std::wostringstream xml;
    xml.imbue(std::locale::classic());
    function->toXml(xml, 0, false);

    const std::unique_ptr<RadialBasisFunction> back =
        Halvane::Transforms::createRadialBasisFunctionFromJsonMesh(meshText(*function));
    if (!back || back->getWidth() != function->getWidth() || back->getHeight() != function->getHeight() ||
        back->numPoints() != function->numPoints() || back->getRows() != function->getRows() ||
        back->getCols() != function->getCols())
        __builtin_trap();
    for (int i = 0; i < function->numPoints(); ++i) {
        const auto* a = function->getPointAt(i);
        const auto* b = back->getPointAt(i);
        if (a->getX() != b->getX() || a->getY() != b->getY() || a->getOriginalX() != b->getOriginalX() ||
            a->getOriginalY() != b->getOriginalY())
            __builtin_trap();
    }
    return 0;
}
