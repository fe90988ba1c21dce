/*
 * Checks the message functions and the hook that can answer in place of a real box, the scopes
 * that push and lift override cursors, the message box with a check box, and the placing of a
 * widget near a screen edge. Hook and cursor stack are shared by the whole process, so the tests
 * change them through scope objects whose destructors undo the change. Where a modal box really
 * opens, a zero timer is set beforehand to click its button from inside the box's event loop;
 * without it the test would wait for a user.
 */
#include "Qt/HVLQtGui/CheckableMessageBox.h"
#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/WidgetPlacement.h"
#include "RecordingMessageHook.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Router = QMessageBox::StandardButton (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                               QMessageBox::StandardButton);

}  // namespace

TEST(MessageRouting, EachFunctionHandsItsKindTitleAndTextToTheHook) {
    // Default arguments are lost when calling through a function pointer, so the call below writes
    // out all five.
    const std::tuple<Router, int> routes[] = {{&showInformationMessage, 0},
                                              {&askQuestion, 1},
                                              {&showWarningMessage, 2},
                                              {&showCriticalMessage, 3},
                                              {&showQuestionMessage, 4}};
    for (const auto& [route, kind] : routes) {
        SCOPED_TRACE(kind);
        // A new hook for each pass keeps the count of recorded messages at one.
        PlyraTest::RecordingMessageHook hook;
        // Retry is not among the offered buttons, which are Close alone, so this answer can only
        // have come from the hook.
        hook.answerNext(QMessageBox::Retry);
        EXPECT_EQ(route(nullptr, "Halvane Plyra", "Some text", QMessageBox::Close, QMessageBox::NoButton),
                  QMessageBox::Retry);
        const auto& seen = hook.messages();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, kind);
        EXPECT_EQ(seen[0].title, "Halvane Plyra");
        EXPECT_EQ(seen[0].text, "Some text");
    }
}

TEST(MessageRouting, AHookAnsweringZeroGivesTheDefaultButton) {
    // Zero is the value of NoButton, so it reads as "no answer" and the caller's default stands
    // in: Yes in the first call. In the second the default is NoButton itself, and that is what
    // comes back.
    ScopedMessageBoxHook hook([](int, const QString&, const QString&) { return 0; });
    EXPECT_EQ(showWarningMessage(nullptr, "t", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
              QMessageBox::Yes);
    EXPECT_EQ(showCriticalMessage(nullptr, "t", "x", QMessageBox::Close, QMessageBox::NoButton), QMessageBox::NoButton);
}

TEST(MessageRouting, WithoutAHookTheStandardBoxIsShown) {
    // The standard box runs its own event loop; close it by its default button once it is up.
    QString shownText;
    // Set before the call below, which blocks until the box closes. The text is copied before the
    // click, and the default button is No because of that call's last argument.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shownText = box->text();
                box->defaultButton()->click();
            }
        }
    });
    EXPECT_EQ(showQuestionMessage(nullptr, "t", "Really?", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
              QMessageBox::No);
    EXPECT_EQ(shownText, "Really?");
}

TEST(MessageRouting, TheScopedHookPutsThePreviousOneBack) {
    std::vector<int> outer;
    // The lambda refers to the vector declared above it, which therefore outlives the hook.
    ScopedMessageBoxHook first([&](int kind, const QString&, const QString&) {
        outer.push_back(kind);
        return int(QMessageBox::Ok);
    });
    {
        ScopedMessageBoxHook second([](int, const QString&, const QString&) { return int(QMessageBox::Abort); });
        EXPECT_EQ(showInformationMessage(nullptr, "t", "x"), QMessageBox::Abort);
    }
    EXPECT_EQ(showInformationMessage(nullptr, "t", "x"), QMessageBox::Ok);
    // A single entry shows that the inner hook replaced the outer one and did not pass its message
    // on.
    EXPECT_EQ(outer, std::vector<int>{0});
}

TEST(CursorScopes, WaitCursorsStackAndANormalScopeLiftsOneLevel) {
    // A cursor left behind by another test would shift each level counted below, so the test stops
    // here if the stack isn't empty.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            NormalCursorScope normal;
            // Only one level was set, so lifting it leaves no override at all. The end of this
            // scope puts the wait cursor back.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner;
            {
                NormalCursorScope normal;  // lifts the inner level only
                ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            }
        }
        restoreNormalCursor();  // one level: the outer wait cursor is gone
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));  // for the outer scope's end
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    // Levels in order: outer 1, normal 0, back to 1, inner 2, normal 1, back to 2, inner ends 1,
    // restore 0, set by hand 1, outer ends 0. Each push must have its pop, or the application
    // keeps a stray cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CheckableMessageBox, TakesItsTitleFromTheParentAndShowsTheText) {
    CheckableMessageBox alone(nullptr, QMessageBox::Warning, "<b>Careful</b>");
    EXPECT_EQ(alone.windowTitle(), "Checkable Message Box");
    EXPECT_EQ(alone.objectName(), "CheckableMessageBox");
    EXPECT_TRUE(alone.isModal());
    EXPECT_EQ(alone.windowModality(), Qt::ApplicationModal);
    auto* text = alone.findChild<QLabel*>("messageText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::RichText);
    EXPECT_EQ(text->text(), "<b>Careful</b>");
    auto* icon = alone.findChild<QLabel*>("icon");
    ASSERT_NE(icon, nullptr);
    // Warning gives a picture, whereas NoIcon further down keeps the label but leaves its pixmap
    // null.
    EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
    auto* check = alone.findChild<QCheckBox*>("doNotShow");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->text(), "Do not show again during this session");

    QWidget parent;
    parent.setWindowTitle("Blend Mode");
    CheckableMessageBox child(&parent, QMessageBox::NoIcon, "x");
    EXPECT_EQ(child.windowTitle(), "Blend Mode");
    auto* emptyIcon = child.findChild<QLabel*>("icon");
    ASSERT_NE(emptyIcon, nullptr);
    EXPECT_TRUE(emptyIcon->pixmap(Qt::ReturnByValue).isNull());
}

TEST(CheckableMessageBox, TheOkButtonAccepts) {
    CheckableMessageBox box(nullptr, QMessageBox::Information, "x");
    auto* ok = box.findChild<QPushButton*>("okButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    // Queued before exec(), which doesn't return until the dialog is closed; the click then
    // happens inside its loop.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

TEST(ShowWidgetAtPoint, AWidgetWithALayoutIsKeptInsideTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();

    QWidget laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    // Without margins the laid-out size is exactly the filler's 200 by 100, which the expected
    // positions build on.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* filler = new QWidget;
    filler->setFixedSize(200, 100);
    layout->addWidget(filler);
    const QPoint nearCorner(area.right() - 50, area.bottom() - 20);
    showWidgetAtPoint(&laidOut, nearCorner);
    EXPECT_EQ(laidOut.size(), QSize(200, 100));
    // From nearCorner the widget would reach 150 pixels past the right edge and 80 past the
    // bottom, so it is moved back. QRect::right() is left + width - 1: on a screen from 0 with
    // width 800 it is 799, the widget starts at 599 and its last column is 598 + 200 = 798.
    EXPECT_EQ(laidOut.pos(), QPoint(area.right() - 200, area.bottom() - 100));
    EXPECT_TRUE(laidOut.isVisible());

    // Room enough: the point stays.
    const QPoint inside(area.left() + 10, area.top() + 10);
    showWidgetAtPoint(&laidOut, inside);
    EXPECT_EQ(laidOut.pos(), inside);

    // With no layout the widget is not moved back: it stays at the point although it has the same
    // size and overhangs the screen.
    QWidget bare;
    bare.resize(200, 100);
    showWidgetAtPoint(&bare, nearCorner);
    EXPECT_EQ(bare.pos(), nearCorner);
}
