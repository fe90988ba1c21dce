#pragma once

#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace DialogTest {

/// The main program's dialog decoration: the fixed-size hint added, the minimize, maximize and
/// context-help buttons taken away.
class MainProgramDialogFlags : public IApplicationDialogFlags {
public:
    Qt::WindowFlags addedFlags() const override { return Qt::WindowFlags(0x100); }
    Qt::WindowFlags removedFlags() const override { return Qt::WindowFlags(0x1c000); }
};

/// The world of a dialog test: an application object (made unless the run has one) and the main
/// program's decoration policy, the previous policy back at the end.
class DialogWorld : public testing::Test {
protected:
    DialogWorld() : m_previousFlags(HVLApplicationDialog::dialogFlags) {
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        HVLApplicationDialog::dialogFlags = std::make_shared<MainProgramDialogFlags>();
    }
    ~DialogWorld() override { HVLApplicationDialog::dialogFlags = m_previousFlags; }

    /// The child of `parent` of that object name and type; fails the test when there is none.
    template <class T>
    T* child(QObject* parent, const char* name) {
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

private:
    int m_argc = 1;
    char m_name[16] = "PlyraMainTests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags;
};

}  // namespace DialogTest
