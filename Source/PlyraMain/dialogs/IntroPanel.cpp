/*
 * Turns the start page's links into signals and labels the recent ones from QSettings.
 * openRecent() reads the stored path again at the click, so the settings and not the shown,
 * perhaps shortened, text decide which file is opened.
 */
#include "PlyraMain/dialogs/IntroPanel.h"

#include "ui_IntroPanel.h"
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QSettings>

namespace {

constexpr int kRecentCount = 4;
// A panel 1000 pixels wide leaves 550 for each text.
constexpr int kElisionMargin = 450;  // the page's width less this is what a link's texts get

QString recentKey(int slot) {
    return QStringLiteral("recent%1").arg(slot);
}

}  // namespace

IntroPanel::IntroPanel(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::IntroPanel>()) {
    m_ui->setupUi(this);
    QFont bold = m_ui->lblRecentDocuments->font();
    bold.setBold(true);
    bold.setPointSize(9);
    m_ui->lblRecentDocuments->setFont(bold);
    m_ui->lblRecentDocuments->setMargin(5);
    m_ui->lblRecentDocumentsEmpty->setMargin(5);
    updateRecentFiles();
}

IntroPanel::~IntroPanel() = default;

// The slot must be 0 to 3; it is not checked here.
QCommandLinkButton* IntroPanel::recentLink(int slot) const {
    QCommandLinkButton* const links[kRecentCount] = {m_ui->commandIntroRecent0, m_ui->commandIntroRecent1,
                                                     m_ui->commandIntroRecent2, m_ui->commandIntroRecent3};
    return links[slot];
}

void IntroPanel::updateRecentFiles() {
    // The width at the time of this call; texts are shortened anew only by another call.
    const int width = this->width() - kElisionMargin;
    QSettings settings;
    bool any = false;
    for (int slot = 0; slot < kRecentCount; ++slot) {
        QCommandLinkButton* link = recentLink(slot);
        const QString key = recentKey(slot);
        // Each key stands for itself: a missing one hides its own link, and later ones still show.
        if (!settings.contains(key)) {
            link->hide();
        } else {
            any = true;
            const QFileInfo file(settings.value(key).toString());
            // The path as this system writes paths; the file need not exist any more.
            const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
            const QFontMetrics metrics(link->font());
            link->setText(metrics.elidedText(file.fileName(), Qt::ElideRight, width));
            link->setDescription(metrics.elidedText(path, Qt::ElideRight, width));
            // The tooltip carries the full path, as the description may be elided.
            link->setToolTip(path);
            link->show();
        }
        // Must follow setText(), which replaces a button's shortcut. Slot 0 answers key 1, slot 3
        // key 4.
        link->setShortcut(QKeySequence(QString::number(slot + 1)));
    }
    m_ui->lblRecentDocumentsEmpty->setVisible(!any);
}

void IntroPanel::on_commandIntroNew_clicked() {
    Q_EMIT cleanFileOpened();
    Q_EMIT newConfigurationClicked();
}

void IntroPanel::on_commandIntroOpen_clicked() {
    Q_EMIT cleanFileOpened();
    Q_EMIT openConfigurationClicked(QString());
}

void IntroPanel::openRecent(int slot) {
    Q_EMIT cleanFileOpened();
    QSettings settings;
    const QString key = recentKey(slot);
    // If the key has gone meanwhile, cleanFileOpened() remains the only signal sent.
    if (settings.contains(key))
        Q_EMIT openConfigurationClicked(settings.value(key).toString());
}

void IntroPanel::on_commandIntroRecent0_clicked() {
    openRecent(0);
}

void IntroPanel::on_commandIntroRecent1_clicked() {
    openRecent(1);
}

void IntroPanel::on_commandIntroRecent2_clicked() {
    openRecent(2);
}

void IntroPanel::on_commandIntroRecent3_clicked() {
    openRecent(3);
}
