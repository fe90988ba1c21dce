/*
 * Sends Ctrl+C and Ctrl+V to projector widgets in a real view and watches what follows. Layers
 * travel as XML text over the system clipboard: the source projector's layer is put there through
 * the model, and the target widget pastes it. Scripted answers must be queued before the key
 * press, because the questions are asked while it is being handled. The outcome shows in the
 * recorded questions, in the layers the widget asks to activate and in its requests to clear the
 * undo history.
 */
#include "PlyraMain/canvas/ProjectorWidget.h"
#include "PlyraMain/shell/PlyraModel.h"
#include "PlyraControl/blend/Mask.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "ModalDialogAnswerer.h"
#include "ProjectorWidgetTestSupport.h"
#include "SettingsSandbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Copy and paste of a projector's layer from the widget's keys: what is copied, which layer a
// paste asks about, the questions it asks and when it clears the undo history.

namespace {

// The target belongs to sets[0] and the source to sets[1]. Only the target is pasted into, so a
// change in sets[0] is the effect of a paste.
class ProjectorWidgetClipboard : public ProjectorWidgetTesting::ProjectorWidgetWorld {
protected:
    ProjectorWidgetClipboard() {
        canvas.model = &model;
        target = addWidget(L"P1", L"Stage left");
        source = addWidget(L"P2", L"Stage right", 1920, 1080, 1);
        // The widget only requests a layer by signal; this connection makes the canvas follow, so
        // a switch during a paste really changes the enabled layer.
        for (ProjectorWidget* widget : {target, source})
            QObject::connect(widget, &ProjectorWidget::setActiveLayer, &canvas,
                             [this](ProjectorLayer layer) { canvas.setEnabledLayer(layer); });
    }
    /// The text a copy of `layer` of the source projector puts on the clipboard.
    QString copiedFromSource(ProjectorLayer layer) {
        // Also called just for its effect on the clipboard, with the returned text ignored.
        model.setClipboardTextFromLayer(*sets[1], layer, "Layer");
        return QGuiApplication::clipboard()->text();
    }
    void press(ProjectorWidget* widget, Qt::Key key) {
        // The key goes to the viewport, so the focus decides which of the two widgets receives it.
        widget->setFocus();
        QTest::keyClick(view->viewport(), key, Qt::ControlModifier);
    }
    // Turns the recorded requests into numbers in the order they were sent; Warp is 1 and Mask is
    // 4.
    static std::vector<int> layers(const QSignalSpy& spy) {
        std::vector<int> values;
        for (const auto& arguments : spy)
            values.push_back(layerBits(arguments.at(0).value<ProjectorLayer>()));
        return values;
    }

    // Declared before the model, so the sandbox is in place when the model is built and outlives
    // it.
    PlyraTest::SettingsSandbox settings;
    PlyraModel model;
    ProjectorWidget* target = nullptr;
    ProjectorWidget* source = nullptr;
};

// Names the target's projector, so it fits only questions about pasting into that widget.
QString question(const char* layer) {
    return QString(
               "This change cannot be undone.\n\nAre you sure you want to paste and overwrite the\n%1 Layer for "
               "Stage left?\n")
        .arg(layer);
}

}  // namespace

TEST_F(ProjectorWidgetClipboard, CtrlCCopiesTheEnabledLayer) {
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    press(target, Qt::Key_C);
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_EQ(text.left(text.indexOf('\n')), "<Mask width='1920' height='1080' version='2.10.0'>");

    // A blend is copied only in manual mode; the clipboard stays as it was.
    QGuiApplication::clipboard()->setText("kept");
    canvas.setEnabledLayer(ProjectorLayer::Blend);
    press(target, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

    // Nor with two projectors selected.
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    // The mask layer was copied without trouble at the start, so here only the double selection
    // holds the copy back.
    target->setSelected(true);
    source->setSelected(true);
    press(target, Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(ProjectorWidgetClipboard, PasteAsksAboutTheLayerItWillOverwrite) {
    struct Case {
        const char* name;
        ProjectorLayer copied, enabled;
        QMessageBox::StandardButton answer;
        std::vector<int> activeLayers;
        const char* asked;
        int resets;
    };
    // A warp pasted while the mask is enabled first activates the warp layer (1), so the user sees
    // what would be lost; No goes back to the mask (4) and Yes stays. A blend mask pasted into a
    // screen mask needs no switch and asks about the enabled layer, not the copied one. Only a
    // confirmed paste clears the history.
    const Case cases[] = {
        {"warp into mask, no", ProjectorLayer::Warp, ProjectorLayer::Mask, QMessageBox::No, {1, 4}, "Warp", 0},
        {"warp into mask, yes", ProjectorLayer::Warp, ProjectorLayer::Mask, QMessageBox::Yes, {1}, "Warp", 1},
        {"blend mask into screen mask",
         ProjectorLayer::BlendMask,
         ProjectorLayer::ScreenMask,
         QMessageBox::Yes,
         {},
         "Screen Mask",
         1},
        {"mask into brightness",
         ProjectorLayer::Mask,
         ProjectorLayer::BrightnessUniformity,
         QMessageBox::Yes,
         {4},
         "Mask",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copiedFromSource(c.copied);
        // Set anew each round, because the round before may have left another layer enabled. The
        // spies come after it and so count this paste alone.
        canvas.setEnabledLayer(c.enabled);
        QSignalSpy active(target, &ProjectorWidget::setActiveLayer);
        QSignalSpy resets(target, &ProjectorWidget::resetUndoStack);
        messages.clear();
        messages.answerNext(c.answer);
        press(target, Qt::Key_V);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, 2);
        EXPECT_EQ(messages.messages()[0].text, question(c.asked));
        EXPECT_EQ(layers(active), c.activeLayers);
        EXPECT_EQ(resets.count(), c.resets);
    }
}

TEST_F(ProjectorWidgetClipboard, PasteOfNewerDataAsksAgainAndACancelChangesNothing) {
    QString text = copiedFromSource(ProjectorLayer::Warp);
    // Raising the version in the text is enough to make the data count as newer than the program.
    text.replace("version='2.10.0'", "version='2.11.0'");
    QGuiApplication::clipboard()->setText(text);
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    QSignalSpy active(target, &ProjectorWidget::setActiveLayer);
    QSignalSpy resets(target, &ProjectorWidget::resetUndoStack);
    // Two questions follow each other: overwriting is confirmed here, then the dialog about newer
    // data is cancelled. The widget returns from warp (1) to mask (4) and the history stays.
    messages.answerNext(QMessageBox::Yes);
    PlyraTest::ModalDialogAnswerer answerer("ObsoletePlyraDialog", PlyraTest::clickButton("cancelButton"));
    press(target, Qt::Key_V);
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(layers(active), (std::vector<int>{1, 4}));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ProjectorWidgetClipboard, PasteAppliesTheTextThatWasConfirmed) {
    // Produces two mask texts that differ in the inversion, so the target's flag tells which of
    // them was applied.
    sets[1]->getMask()->setInverted(true);
    const QString confirmed = copiedFromSource(ProjectorLayer::Mask);
    sets[1]->getMask()->setInverted(false);
    const QString later = copiedFromSource(ProjectorLayer::Mask);
    ASSERT_NE(confirmed, later);
    QGuiApplication::clipboard()->setText(confirmed);
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    // The clipboard changes while the question is open.
    ScopedMessageBoxHook changing([&](int, const QString&, const QString&) {
        // Swaps the text before the answer is returned. A paste that read the clipboard again
        // after the Yes would apply the mask that is not inverted.
        QGuiApplication::clipboard()->setText(later);
        return int(QMessageBox::Yes);
    });
    QSignalSpy resets(target, &ProjectorWidget::resetUndoStack);
    press(target, Qt::Key_V);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(sets[0]->getMask()->getInverted());
}

TEST_F(ProjectorWidgetClipboard, PasteWithoutALayerOrWithSeveralSelectedDoesNothing) {
    canvas.setEnabledLayer(ProjectorLayer::Mask);
    QSignalSpy active(target, &ProjectorWidget::setActiveLayer);
    // Nothing, text that is no XML, an element that is no layer, and an element that breaks off:
    // each ends before a question is asked.
    for (const char* text : {"", "plain words", "<Unknown/>", "<Mask"}) {
        SCOPED_TRACE(text);
        QGuiApplication::clipboard()->setText(text);
        press(target, Qt::Key_V);
    }
    // This text can be pasted, so now only the double selection stops it.
    copiedFromSource(ProjectorLayer::Warp);
    target->setSelected(true);
    source->setSelected(true);
    press(target, Qt::Key_V);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(active.count(), 0);
}

TEST_F(ProjectorWidgetClipboard, FailedPasteKeepsTheUndoHistory) {
    // The element names a known layer but has no content, so the question comes up and applying
    // fails after the Yes. The history must survive, since nothing was overwritten that it could
    // not undo.
    QGuiApplication::clipboard()->setText("<BrightnessUniformity version='2.10.0'/>");
    canvas.setEnabledLayer(ProjectorLayer::BrightnessUniformity);
    QSignalSpy resets(target, &ProjectorWidget::resetUndoStack);
    messages.answerNext(QMessageBox::Yes);
    press(target, Qt::Key_V);
    EXPECT_EQ(messages.texts(), (std::vector<QString>{question("Brightness Uniformity"), "Could not apply BU"}));
    EXPECT_EQ(resets.count(), 0);
}
