#pragma once

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Common/Point.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace BlendDialogTest {

/// A configuration for the blend editor's tests: sets of 1920 x 1200 named "A", "B", ... whose
/// identifiers keep them in that order, placed on the given canvas positions.
struct BlendDocument {
    explicit BlendDocument(const std::vector<Point<int, 2>>& positions = {}) {
        for (const Point<int, 2>& position : positions)
            addSet(position);
    }

    PlyraControl::Set& addSet(const Point<int, 2>& position, Point<int, 2> resolution = {1920, 1200}) {
        const std::wstring letter(1, static_cast<wchar_t>(L'A' + configuration.getSetCount()));
        auto set = std::make_unique<PlyraControl::Set>(PlyraProjectorUID(L"uid-" + letter), resolution, letter,
                                                       Point<int, 2>{3, 3});
        set->setCanvasPosition(position);
        PlyraControl::Set& added = *set;
        configuration.addSet(std::move(set));
        return added;
    }

    /// The row-th set in map order.
    PlyraControl::Set& set(int row) const {
        auto it = configuration.getSets().begin();
        std::advance(it, row);
        return *it->second;
    }
    Blend& blend(int row) const { return *set(row).getBlend(); }

    PlyraControl::Configuration configuration;
};

/// UV layout files (OBJ text of a 2 x 2 grid of channel points and UVs) in a folder of the
/// test's own.
class LayoutFiles {
public:
    LayoutFiles() { EXPECT_TRUE(m_folder.isValid()); }

    /// Writes a layout of that channel size under `name` and answers its full path.
    QString write(const QString& name, int width = 1920, int height = 1200) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray w = QByteArray::number(width);
        const QByteArray h = QByteArray::number(height);
        file.write("v 0 0 0\nv " + w + " 0 0\nv 0 0 " + h + "\nv " + w + " 0 " + h +
                   "\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvn 0 1 0\nf 1/1/1 3/3/1 4/4/1 2/2/1\n");
        return path;
    }
    /// Gives the blend the layout read from `path`.
    static void install(Blend& blend, const QString& path) {
        blend.setCustomPlanarScreenToChannelMap(Blend::createCustomPlanarScreenToChannelMap(path.toStdWString()));
    }

private:
    QTemporaryDir m_folder;
};

}  // namespace BlendDialogTest
