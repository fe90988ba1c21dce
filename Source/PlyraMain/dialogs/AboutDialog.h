#pragma once

#include "PlyraMain/Export.h"
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class AboutDialog;
}

/// The application's name, version and build with the copyright notice, and the licence text
/// of the resource ":/about/EULA" in a read-only box (no box without it). UI thread only.
class PLYRAMAIN_EXPORT AboutDialog : public QDialog {
    Q_OBJECT

public:
    /// `buildText` is "Build " followed by the version and the build date ("Jan  5 2024"); a
    /// text that is only "Build " hides the build line. The notice runs from `firstYear` to the
    /// year that ends the build text (the year this dialog was compiled when the text ends in
    /// none). Made without a parent with `flags`, less the context-help button.
    AboutDialog(const QString& buildText, const QString& firstYear, Qt::WindowFlags flags);
    ~AboutDialog() override;

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};
