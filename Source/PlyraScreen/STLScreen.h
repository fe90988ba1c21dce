#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/MeshScreen.h"
#include <istream>
#include <string>
#include <vector>

namespace PlyraScreen {

/// The mesh screen read from an STL file, ASCII or binary. It keeps the bytes read (its XML
/// form carries them) and has no screen coordinates. Read errors are written to the standard
/// error stream and reported by isValid(); nothing is thrown.
class PLYRASCREEN_EXPORT STLScreen : public MeshScreen {
public:
    STLScreen();
    ~STLScreen() override;

    static const std::string& type();
    const std::string& getType() const override;

    /// Reads the file; a file that cannot be opened only makes the screen invalid.
    void deserializeFromFile(const std::wstring& path);
    /// Reads the STL bytes from the stream's position on; the triangles are added to those
    /// already there.
    void deserialize(std::istream& stream);
    /// Reads the XML form; bytes that do not read as STL raise HalvaneParseException with the
    /// reader's error (the screen is then invalid, as after a stream read).
    void deserialize(xercesc::DOMNode* node) override;
    void serialize(std::wostream& stream, int indent) override;
    /// Has no effect.
    void updateGeometry(IScreenConfig* config) override;

    /// Empty: an STL screen proposes no calibration points.
    std::vector<Point<double, 3>> getDefaultCalibrationPoints(int columns, int rows) const override;
    bool hasParameterization() const override;
    bool isValid() const override;
    ScreenDataHash getUniqueDataHash() const override;
    const std::string& getLoadedFileContents() const { return m_loadedFileContents; }
    /// The error of the last read, as written to the error stream; empty after one that succeeded.
    const std::string& getReadError() const { return m_readError; }

    /// Reads STL: binary when the stream's size is exactly that of the records its count
    /// announces (whatever the header says), otherwise ASCII, one solid after another (falling
    /// back to binary where the text does not start as ASCII STL). A corner that is not finite
    /// refuses the file. Nothing is added to `triangles` unless the whole file reads. The error
    /// goes to the standard error stream and, when `error` is given, into it.
    static bool readStl(std::istream& stream, std::vector<Triangle>& triangles, std::string* error = nullptr);
    /// Reads binary STL from the start of the stream; a count (unsigned) larger than the data is
    /// refused. When `error` is given, it receives why a file is refused (the sizes expected and
    /// found, for one too short); a refusal for its size is left to the caller to report.
    static bool readBinaryStl(std::istream& stream, std::vector<Triangle>& triangles, std::string* error = nullptr);

private:
    bool m_valid = false;
    std::string m_loadedFileContents;
    std::string m_readError;
    ScreenDataHash m_uniqueDataHash{};
};

}  // namespace PlyraScreen
