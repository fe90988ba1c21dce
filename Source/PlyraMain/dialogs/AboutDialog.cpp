#include "PlyraMain/dialogs/AboutDialog.h"

#include "ui_AboutDialog.h"
#include <QCoreApplication>
#include <QFile>
#include <QPixmap>

namespace {

/// The last four characters of `text` when they are a year, else empty.
QString trailingYear(const QString& text) {
    const QString tail = text.right(4);
    if (tail.size() != 4)
        return QString();
    for (const QChar c : tail)
        if (!c.isDigit())
            return QString();
    return tail;
}

}  // namespace

AboutDialog::AboutDialog(const QString& buildText, const QString& firstYear, Qt::WindowFlags flags)
    : QDialog(nullptr, flags), m_ui(std::make_unique<Ui::AboutDialog>()) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->setupUi(this);
    m_ui->mainLabel->setText(QCoreApplication::applicationName() + QLatin1Char(' ') +
                             QCoreApplication::applicationVersion());

    QString build = buildText;
    build.remove(QStringLiteral("Build "));
    if (build.isEmpty()) {
        m_ui->buildDetails->hide();
        m_ui->label_3->hide();
    } else {
        m_ui->buildDetails->setText(build);
    }
    // The licence the launcher's resources carry, as plain UTF-8 text; without one, no box.
    QFile licence(QStringLiteral(":/about/EULA"));
    if (licence.open(QIODevice::ReadOnly))
        m_ui->licenceText->setPlainText(QString::fromUtf8(licence.readAll()));
    else
        m_ui->licenceText->hide();
    // This system names no patents: the row stays hidden.
    m_ui->labelPatent->hide();
    m_ui->labelPatentList->hide();

    QString lastYear = trailingYear(build);
    if (lastYear.isEmpty())
        lastYear = trailingYear(QStringLiteral(__DATE__));
    m_ui->labelNotice->setText(m_ui->labelNotice->text().arg(firstYear, lastYear));

    const QPixmap logo = m_ui->logoLabel->pixmap(Qt::ReturnByValue);
    if (!logo.isNull())
        m_ui->logoLabel->setFixedSize(logo.size());
    const QSize now = size().expandedTo(minimumSizeHint());
    setFixedSize(now.width() + 4, now.height());
}

AboutDialog::~AboutDialog() = default;
