#pragma once

#include "PlyraMain/Export.h"
#include <QString>
#include <QWidget>

#include <memory>

class QCommandLinkButton;

namespace Ui {
class IntroPanel;
}

/// The start page shown while no document is open: links for a new and an existing file and up
/// to four links to the recent documents of the settings store ("recent0", the most recent, to
/// "recent3"). The panel only emits; the main window opens. UI thread only.
class PLYRAMAIN_EXPORT IntroPanel : public QWidget {
    Q_OBJECT

public:
    explicit IntroPanel(QWidget* parent = nullptr);
    ~IntroPanel() override;

    /// Fills the four recent links from the settings store: a link per stored key, whether the
    /// file still exists or not, its name and path elided to the panel's width less 450 pixels;
    /// "There are no recent documents." when no key is stored. Links answer the keys 1 to 4.
    void updateRecentFiles();

Q_SIGNALS:
    void newConfigurationClicked();
    /// A null name asks the main window to let the user choose the file.
    void openConfigurationClicked(const QString& fileName);
    /// Sent first by every command of the page.
    void cleanFileOpened();

private Q_SLOTS:
    void on_commandIntroNew_clicked();
    void on_commandIntroOpen_clicked();
    void on_commandIntroRecent0_clicked();
    void on_commandIntroRecent1_clicked();
    void on_commandIntroRecent2_clicked();
    void on_commandIntroRecent3_clicked();

private:
    void openRecent(int slot);
    QCommandLinkButton* recentLink(int slot) const;

    std::unique_ptr<Ui::IntroPanel> m_ui;
};
