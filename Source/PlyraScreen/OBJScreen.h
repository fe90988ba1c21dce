#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/Matrix.h"
#include "PlyraScreen/MeshScreen.h"
#include <cstdint>
#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PlyraScreen {

struct ObjTextData;

/// The mesh screen read from a Wavefront OBJ text. The text is kept whole (after line
/// continuations are blanked), so that the screen's XML form carries it; two axis texts and
/// a scale take the file's frame into the screen frame.
class PLYRASCREEN_EXPORT OBJScreen : public MeshScreen {
public:
    /// The result of the last load.
    enum class Status : std::int32_t {
        ValidParameterization = 0,      ///< every corner has a UV in [0, 1] and the outline is valid
        MissingTextureCoordinates = 1,  ///< no UVs, or a corner names none that exists
        BadNormals = 2,                 ///< no normals, or a corner names one that does not exist
        BadVertices = 3,                ///< no vertices, or a corner names one that does not exist
        FileNotOpened = 4,
        NotLoaded = 5,
        InvalidBoundary = 6,               ///< UVs complete and in range, but no single valid outline
        TextureCoordinatesOutOfRange = 7,  ///< every corner has a UV, some outside [0, 1]
        NonFiniteVertices = 8,             ///< a vertex coordinate is infinite or NaN (in the screen frame)
    };

    /// One entry of the point table of generateOBJScreenFile.
    struct PointData {
        std::int32_t index = 0;  ///< the number written into face lines (1-based)
        Point<double, 3> normal;
        Point<double, 3> point;
        Point<double, 2> uv;
    };

    /// Axis texts "X", "Y" or "Z", optionally preceded by "-"; the defaults leave the file's
    /// coordinates as they are. Nothing is read yet (NotLoaded).
    explicit OBJScreen(std::wstring axisForward = L"Y", std::wstring axisUpward = L"Z", float scale = 1.0f);
    ~OBJScreen() override;

    static const std::string& type();
    const std::string& getType() const override;

    /// Loads the file; ObjLoadException (code 3, "Could not open the file.") when it cannot be opened.
    void deserializeFromFile(const std::wstring& path);
    /// Loads the whole OBJ text of the stream, as other tools write it (byte-order mark, tabs,
    /// signs, relative indices, concave polygons, CR-only line ends). ObjLoadException when
    /// vertices or normals are missing or referenced wrongly, or a vertex is not finite; the status
    /// tells the outcome. When the memory runs out, ObjLoadException code 4 ("Not enough memory to
    /// load the mesh.") and the screen is as it was before the load.
    void deserialize(std::istream& stream);
    /// Reads the XML form and loads the text it carries; HalvaneParseException when the element
    /// carries no text or one that is not Base64 (blanks around the digits are passed over).
    void deserialize(xercesc::DOMNode* node) override;
    void serialize(std::wostream& stream, int indent) override;
    /// Has no effect.
    void updateGeometry(IScreenConfig* config) override;

    const std::string& getLoadedFileContents() const { return m_loadedFileContents; }
    Status getStatus() const { return m_status; }
    bool isValid() const override;
    bool hasParameterization() const override;
    bool hasValidParameterization() const;
    /// SHA-1 of the loaded text; zero before any load.
    ScreenDataHash getUniqueDataHash() const override;
    const std::wstring& getAxisForward() const { return m_axisForward; }
    const std::wstring& getAxisUpward() const { return m_axisUpward; }
    float getScale() const { return m_scale; }

    /// Turns every backslash directly followed by a line end into blanks, in place: a line feed
    /// or a CR into two, a CR LF into three (in parallel over parts of at least 1,000,000
    /// characters; the last character is never examined).
    static void replaceNewLineEscapeSequencesWithBlanks(std::string& text);
    /// The transform from file coordinates into the screen frame: x along forward x upward,
    /// y along forward, z along upward, scaled. `invertible` (optional) tells whether the two
    /// axes are perpendicular (otherwise the matrix is of no use).
    static Matrix<float, 4> getTransformMatrix(const std::wstring& axisForward, const std::wstring& axisUpward,
                                               float scale, bool* invertible = nullptr);

    /// An OBJ text of a grid of layout points (x, y in the plane y = 0 of the file) with their
    /// UVs, given row by row, and its SHA-1; cells with a corner of u = -999 are left out.
    /// HalvaneException "Input parameters don't match in constructor" when the sizes disagree.
    static std::stringstream generateOBJLayoutFormat(
        const std::vector<std::pair<Point<double, 2>, Point<double, 2>>>& samples, const Point<int, 2>& resolution,
        ScreenDataHash& hash);
    /// Writes the triangles with the table of their distinct points to an OBJ file; false
    /// (and no file written) when a corner is not in the table or the file cannot be opened.
    static bool generateOBJScreenFile(const std::string& fileName, const std::vector<Triangle>& triangles,
                                      const std::map<Point<double, 3>, PointData>& points);
    /// Writes a mesh screen's triangles as OBJ text, three vertices of its own per triangle.
    static void serialize(std::ostream& stream, const MeshScreen& screen);

    /// The line form of generateOBJLayoutFormat's warning about unset UVs.
    static constexpr const char* kInvalidUVWarning = "Constructor appears to have been passed invalid UV points";

    /// How long the stages of the last load took, in seconds: reading the stream, blanking
    /// line continuations, parsing, assembling the triangles, the digest (made beside parsing
    /// and assembly) and building the search structures and scene (see getBuildTimes()).
    struct LoadTimes {
        double read = 0, blank = 0, parse = 0, assemble = 0, hash = 0, build = 0, total = 0;
    };
    const LoadTimes& getLoadTimes() const { return m_loadTimes; }

private:
    /// Loads the text, which the screen keeps (moved in, not copied).
    void loadFromText(std::string&& text);
    void loadText();
    /// Fills `m_triangles` from the parsed records in the screen frame; the number of corners
    /// without a texture coordinate.
    int assembleTriangles(const ObjTextData& data, const Matrix<float, 4>& transform);

    Status m_status = Status::NotLoaded;
    ScreenDataHash m_uniqueDataHash{};
    std::string m_loadedFileContents;
    std::wstring m_axisForward;
    std::wstring m_axisUpward;
    float m_scale;
    LoadTimes m_loadTimes;
};

}  // namespace PlyraScreen
