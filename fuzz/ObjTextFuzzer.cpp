// The OBJ text: parsed with both syntaxes, then loaded as a mesh screen (which checks the
// indices, builds the triangles and the search structures). A refused text raises
// ObjLoadException (of the exception family); anything else that escapes is a finding.
#include "FuzzSupport.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ObjTextParser.h"
#include "Common/HalvaneException.h"
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = PlyraFuzz::text(data, size);
    for (const auto syntax : {PlyraScreen::ObjSyntax::Basic, PlyraScreen::ObjSyntax::Full}) {
        PlyraScreen::ObjTextData parsed;
        try {
            PlyraScreen::parseObjText(parsed, text, syntax);
        } catch (const HalvaneExceptionBase&) {
        }
    }
    try {
        PlyraScreen::OBJScreen screen;
        std::istringstream stream(text);
        screen.deserialize(stream);
        (void)screen.isValid();
    } catch (const HalvaneExceptionBase&) {
    }
    return 0;
}
