#pragma once

#include "PlyraMain/Export.h"
#include "Common/StructuredGrid.h"
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

/// The layers a command-line export writes.
struct ExportPGMOptions {
    bool warp = false;
    bool blend = false;
    bool mask = false;

    bool any() const { return warp || blend || mask; }
};

/// Hands out the PGM file names of one export: "<set name>-<kind>.pgm", then "-2", "-3" ...
/// for further files of the same set name and kind.
class PLYRAMAIN_EXPORT FilenameBuilder {
public:
    std::wstring makeUniqueExportPGMFilename(const std::wstring& setName, const std::wstring& kind);

private:
    std::map<std::wstring, int> m_counts;  // key "<set name>-<kind>" -> files handed out
};

/// A name taken from document text that is safe as a file name in the working folder: "/",
/// "\\" and control characters are dropped; "", "." and ".." give `fallback` (treated alike).
PLYRAMAIN_EXPORT std::wstring exportFileStem(const std::wstring& name, const std::wstring& fallback);

/// The plain-text PGM of an 8-bit grid: "P2", the size, 255, then every sample row by row,
/// each after one blank, with no line break among or after them.
PLYRAMAIN_EXPORT std::string pgmText(const StructuredGrid<std::uint8_t>& grid);

/// Writes pgmText(grid) to `file` a block of samples at a time, without holding the text whole;
/// false when a write fails (what was written stays).
PLYRAMAIN_EXPORT bool writePgm(const StructuredGrid<std::uint8_t>& grid, std::FILE* file);

/// A grey value 0..1 as a PGM sample: value x 255 truncated, clamped to 0..255, NaN gives 0.
PLYRAMAIN_EXPORT std::uint8_t pgmSample(float value);

/// Examines arguments[index] for the export option and the layer words after it (any case).
/// 0: not the option, or an option was already parsed; the count consumed (2 or more); -1
/// after printing "\nInvalid arguments to -export option specified" when no layer follows.
PLYRAMAIN_EXPORT int parseExportPGMCommandLineArguments(ExportPGMOptions& options, const QStringList& arguments,
                                                        int index);

/// Loads the document at `path` without devices and writes the chosen PGM files of every
/// projector into the working folder, reporting on standard output: "\nExport complete" at the
/// end when every file was written (0); each failure on a line of its own and no "Export complete"
/// when any file failed (-1). -1 also when the document is missing or does not load.
PLYRAMAIN_EXPORT int exportPGMFilesFromPlyraFile(const ExportPGMOptions& options, const std::wstring& path);
