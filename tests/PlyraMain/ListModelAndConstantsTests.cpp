/*
 * Checks a Qt list model wrapped around a memory-location model, the shared colour constants, and
 * a setting that falls back on developer mode. The tests share no state. The settings test stores
 * values through plain QSettings inside a sandbox and reads them through the setting object, so it
 * covers the key names and the fallback together.
 */
#include "PlyraMain/shell/HVLQAbstractListModel.h"
#include "PlyraMain/shell/PlyraColors.h"
#include "PlyraMain/shell/PlyraUiConstants.h"
#include "PlyraControl/document/MemoryLocationModel.h"
#include "Qt/HVLQtGui/HVLQTDeveloperSettings.h"
#include "Common/HalvaneException.h"
#include "SettingsSandbox.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(HVLQAbstractListModel, ShowsTheModelValuesOfAMemoryLocationModelInDecimal) {
    // Slots 7 and 8 of one device, after the disabled slot -2.
    auto memory =
        std::make_shared<PlyraControl::MemoryLocationModel>(std::vector<PlyraControl::SlotRange>{{7, 8}}, true);
    // The range {7, 8} includes both ends, giving two slots, and the disabled slot makes three.
    ASSERT_EQ(memory->itemCount(), 3);
    HVLQAbstractListModel model(memory);
    EXPECT_EQ(model.getModel(), memory);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(1)), 3);  // the parent is ignored
    std::vector<QString> shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        EXPECT_EQ(model.data(index, Qt::EditRole), model.data(index, Qt::DisplayRole));
        // Roles other than display and edit give an invalid QVariant, which Qt views take as
        // "nothing to show".
        EXPECT_FALSE(model.data(index, Qt::ToolTipRole).isValid());
        EXPECT_FALSE(model.data(index, Qt::DecorationRole).isValid());
        shown.push_back(model.data(index, Qt::DisplayRole).toString());
    }
    EXPECT_EQ(shown, (std::vector<QString>{"-2", "7", "8"}));
}

TEST(HVLQAbstractListModel, ANullModelIsRefusedAtConstruction) {
    // Caught by hand and not with EXPECT_THROW, because the message, file and line of the
    // exception are checked too.
    try {
        HVLQAbstractListModel model(nullptr);
        ADD_FAILURE() << "constructed around a null model";
    } catch (const HalvaneExceptionRuntime& e) {
        EXPECT_EQ(e.getMessage(), L"model equals nullptr - Expected valid business-logic model at construction time");
        // A search, since the recorded path may have directories in front of the file name.
        EXPECT_NE(e.getFile().find("HVLQAbstractListModel.cpp"), std::string::npos);
        EXPECT_GT(e.getLine(), 0);
    }
}

TEST(SharedUiConstants, ProjectorRectangleGreyIsTheCanvasBackground) {
    EXPECT_EQ(PROJECTOR_RECT_GREY_COLOR, CANVAS_BACKGROUND_COLOR);
    EXPECT_EQ(CANVAS_BACKGROUND_COLOR, QColor(146, 146, 146, 255));
    struct ColourCase {
        const char* name;
        const QColor& colour;
        int r, g, b, a;
    };
    const ColourCase cases[] = {
        {"active curve", ACTIVE_CURVE_COLOR, 255, 192, 0, 255},
        {"edge blend panel", EDGE_BLEND_PANEL_COLOR, 128, 128, 128, 64},
        {"projector graphic fill", PROJECTOR_GRAPHIC_FILL_COLOR, 0, 91, 211, 92},
        {"hovered point", HOVERED_POINT_COLOR, 255, 255, 255, 128},
        {"edge blend point pen", EDGE_BLEND_POINT_PEN_COLOR, 0, 0, 0, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour, QColor(c.r, c.g, c.b, c.a));
    }
    EXPECT_EQ(PlyraUiConstants::colourNames,
              (QStringList{"White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta"}));
}

TEST(SharedUiConstants, AnAbsentAllowPartiallySupportedProjectorsFollowsDeveloperMode) {
    PlyraTest::SettingsSandbox sandbox;
    ASSERT_TRUE(sandbox.isValid());
    HVLQTDeveloperSettings provider;
    // The same object is read in all cases, so it must look at the stored settings each time and
    // not keep an earlier result.
    const auto& allow = PlyraUiConstants::allowPartiallySupportedProjectors;
    EXPECT_FALSE(allow.hasValue());
    EXPECT_FALSE(allow.value());

    struct Case {
        const char* name;
        int developerMode;  // -1: absent
        int allow;          // -1: absent
        bool expected;
    };
    // A stored value wins either way; only its absence lets developer mode decide. With
    // developerMode 1 and no stored value, hasValue() is false while value() is true.
    const Case cases[] = {
        {"developer mode on", 1, -1, true}, {"developer mode off", 0, -1, false}, {"both absent", -1, -1, false},
        {"stored off wins", 1, 0, false},   {"stored on wins", 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QSettings settings;
            // Drops the keys of the previous case, so that -1 really means absent.
            settings.clear();
            if (c.developerMode >= 0)
                settings.setValue("developerMode", c.developerMode == 1);
            if (c.allow >= 0)
                settings.setValue("allowPartiallySupportedProjectors", c.allow == 1);
            // Writes the values out before they are read through the setting object.
            settings.sync();
            ASSERT_EQ(settings.status(), QSettings::NoError);
        }
        EXPECT_EQ(allow.hasValue(), c.allow >= 0);
        EXPECT_EQ(allow.value(), c.expected);
    }
    // The file holds just the last case's two keys, so reading the setting has stored nothing.
    EXPECT_EQ(sandbox.iniText(), "[General]\nallowPartiallySupportedProjectors=true\ndeveloperMode=false\n");
}
