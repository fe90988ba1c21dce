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

    /// Reads STL: binary when the stream's size is exactly that of the records its count
    /// announces (whatever the header says), otherwise ASCII, one solid after another (falling
    /// back to binary where the text does not start as ASCII STL). A corner that is not finite
    /// refuses the file. Nothing is added to `triangles` unless the whole file reads.
    static bool readStl(std::istream& stream, std::vector<Triangle>& triangles);
    /// Reads binary STL from the start of the stream; a count (unsigned) larger than the data is
    /// refused.
    static bool readBinaryStl(std::istream& stream, std::vector<Triangle>& triangles);

private:
    bool m_valid = false;
    std::string m_loadedFileContents;
    ScreenDataHash m_uniqueDataHash{};
};

}  // namespace PlyraScreen
