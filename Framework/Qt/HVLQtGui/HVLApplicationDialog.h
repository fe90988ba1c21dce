#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QDialog>
#include <memory>

/// The decoration policy of the application's dialogs: which window flags a dialog is made
/// with and which it takes away again once QDialog has added its own.
class HVLQTGUI_EXPORT IApplicationDialogFlags {
public:
    virtual ~IApplicationDialogFlags();
    virtual Qt::WindowFlags addedFlags() const = 0;
    virtual Qt::WindowFlags removedFlags() const = 0;
};

/// The policy in force until the main window installs its own: it changes nothing.
class HVLQTGUI_EXPORT NullApplicationDialogFlags : public IApplicationDialogFlags {
public:
    Qt::WindowFlags addedFlags() const override;
    Qt::WindowFlags removedFlags() const override;
};

/// The base of every dialog of the application, so that all share one decoration policy.
/// UI thread only, the policy pointer included.
class HVLQTGUI_EXPORT HVLApplicationDialog : public QDialog {
    Q_OBJECT
public:
    /// An ordinary dialog: made with the policy's added flags, less its removed ones.
    explicit HVLApplicationDialog(QWidget* parent = nullptr);
    /// Made with `flags`; then every bit of `removed` is cleared from the dialog's own flags
    /// (those QDialog added included). A bit that is not set stays unset.
    HVLApplicationDialog(QWidget* parent, Qt::WindowFlags flags, Qt::WindowFlags removed);
    ~HVLApplicationDialog() override;

    /// The process-wide policy, read when a dialog is made: dialogs that exist keep their
    /// flags when it is replaced. Callers take a copy, so the policy lives through their call.
    static std::shared_ptr<IApplicationDialogFlags> dialogFlags;
};
