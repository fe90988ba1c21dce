/*
 * Builds a message dialog from a generated form; the constructor does all the work, and the form
 * keeps the state of the check box.
 */
#include "Qt/HVLQtGui/CheckableMessageBox.h"

#include "ui_CheckableMessageBox.h"
#include <QStyle>

CheckableMessageBox::CheckableMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                         Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(std::make_unique<Ui::CheckableMessageBox>()) {
    m_ui->setupUi(this);
    if (parent)
        setWindowTitle(parent->windowTitle());
    // Set before the text, so that it is read as markup without Qt guessing its format; literal
    // "<" and "&" must arrive escaped.
    m_ui->messageText->setTextFormat(Qt::RichText);
    m_ui->messageText->setText(text);

    // SP_CustomBase stands for "no icon": QMessageBox::NoIcon takes the default branch and ends as
    // a null QIcon, whose pixmap is empty.
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (icon) {
    case QMessageBox::Information: pixmap = QStyle::SP_MessageBoxInformation; break;
    case QMessageBox::Warning: pixmap = QStyle::SP_MessageBoxWarning; break;
    case QMessageBox::Critical: pixmap = QStyle::SP_MessageBoxCritical; break;
    case QMessageBox::Question: pixmap = QStyle::SP_MessageBoxQuestion; break;
    default: break;
    }
    const QIcon shown = pixmap == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(pixmap, nullptr, this);
    m_ui->icon->setPixmap(shown.pixmap(48, 48, QIcon::Normal, QIcon::Off));
}

CheckableMessageBox::~CheckableMessageBox() = default;
