/*
 * Pushes one warp resolution change through a QUndoStack and checks both the resulting grid and
 * the exact steps taken. A real ForwardMapRBF does the work behind a recording front, which logs
 * to the same CallLog as the recording editor, so the order of calls across the two can be
 * compared as one list. The grid is compared as XML text, which shows moved points as well as the
 * resolution.
 */
#include "PlyraUILogic/ChangeWarpResolutionCommand.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "RecordingEditors.h"

#include <QUndoStack>
#include <gtest/gtest.h>

#include <sstream>

using namespace UILogicTest;

namespace {

std::wstring textOf(const IForwardMapRBF& warp) {
    std::wostringstream text;
    warp.toXml(text, 0, true, L"0", false);
    return text.str();
}

// A real warp model behind a recording front, so that the steps can be counted.
class RecordingWarpModel : public IForwardMapRBF, public Named {
public:
    RecordingWarpModel(CallLog& log, ForwardMapRBF& warp) : Named(log, "model"), m_warp(warp) {}
    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> getRadialBasisFunction() const override {
        return m_warp.getRadialBasisFunction();
    }
    // The log entry is written first because the function is moved away on the last line.
    void resample(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function, int rows, int columns) override {
        record("resample(" + std::string(function ? "function" : "null") + "," + std::to_string(rows) + "," +
               std::to_string(columns) + ")");
        m_warp.resample(std::move(function), rows, columns);
    }
    Point<int, 2> getResolution() const override { return m_warp.getResolution(); }
    bool setRadialBasisFunction(const std::wstring& xml) override {
        record("setRadialBasisFunction");
        return refuse ? false : m_warp.setRadialBasisFunction(xml);
    }
    void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
               bool writeVersion) const override {
        m_warp.toXml(out, indent, innerFlag, version, writeVersion);
    }
    // Forwards without a log entry, so a call to it would not show up in the expected list.
    void assign(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function) override {
        m_warp.assign(std::move(function));
    }
    bool refuse = false;

private:
    // Not owned: the wrapped map must outlive this front.
    ForwardMapRBF& m_warp;
};

}  // namespace

TEST(ChangeWarpResolutionCommand, ResamplesOnceAndRestoresTheTextsExactly) {
    ForwardMapRBF warp({1920, 1200}, 3, 3);
    // Point 4 is the middle of the 3 by 3 grid. With it moved, an undo that restored only the
    // resolution would give a different text.
    warp.getRadialBasisFunction()->getPointAt(4)->setX(1000.0f);  // a moved centre point
    const std::wstring before = textOf(warp);
    ASSERT_NE(before.find(L"1000"), std::wstring::npos);

    CallLog log;
    RecordingWarpGraphic editor(log);
    RecordingWarpModel model(log, warp);
    QUndoStack stack;
    // QUndoStack owns the command and calls its redo() inside push(), so the change has already
    // happened on the next line.
    stack.push(new ChangeWarpResolutionCommand(&editor, &model, 5, 4));
    EXPECT_EQ(warp.getResolution(), Point2I(5, 4));  // 5 columns by 4 rows
    const std::wstring afterFirstRedo = textOf(warp);
    EXPECT_NE(afterFirstRedo, before);

    stack.undo();
    EXPECT_EQ(textOf(warp), before);
    EXPECT_EQ(warp.getResolution(), Point2I(3, 3));

    stack.redo();
    EXPECT_EQ(textOf(warp), afterFirstRedo);
    EXPECT_EQ(warp.getResolution(), Point2I(5, 4));

    // One row each for push, undo and redo. Only the push resamples, with rows before columns, so
    // 5 columns by 4 rows is logged as 4,5. The later steps load a stored text.
    const CallLog expected = {
        "warp.focusObject(warp)", "model.resample(null,4,5)",     "warp.setToFwdMap(true,null)",
        "warp.focusObject(warp)", "model.setRadialBasisFunction", "warp.setToFwdMap(true,null)",
        "warp.focusObject(warp)", "model.setRadialBasisFunction", "warp.setToFwdMap(true,null)",
    };
    EXPECT_EQ(log, expected);
}
