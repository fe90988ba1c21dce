#include "PlyraMain/dialogs/ProjectorApplicationDialog.h"
#include "DialogTestSupport.h"
#include "Screenshot.h"

#include <gtest/gtest.h>

// The small dialogs and panels as the screen shows them; run by the screenshot entries only (on
// a virtual X display), the other runs leave them out.

namespace {

class Screenshot : public DialogTest::DialogWorld {
protected:
    void SetUp() override {
        m_folder = PlyraTest::screenshotFolder();
        if (m_folder.isEmpty())
            GTEST_SKIP() << "the screenshot entry sets the folder";
    }
    QString m_folder;
};

}  // namespace

TEST_F(Screenshot, ProjectorApplicationDialog) {
    ProjectorApplicationDialog dialog(BlendModeAdvancedPlanar, BlendModePlanar);
    dialog.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(
                     &dialog, m_folder, "ProjectorApplicationDialog",
                     {"labelProjApplication", "cmdLnkBtnApplyAndSwitch", "cmdLnkBtnApplyNoSwitch", "btnCancel"})
                     .isNull());
}
