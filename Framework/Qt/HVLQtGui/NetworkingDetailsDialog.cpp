#include "Qt/HVLQtGui/NetworkingDetailsDialog.h"

#include "Qt/HVLQtGui/NetworkAdapterQuery.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QSpacerItem* horizontalSpacer() {
    return new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The address table of one address: labels in column 0, values in column 1.
QTableWidget* addressTable(const NetworkDetails::Address& address, const QStringList& gateways, QWidget* parent) {
    auto table = new QTableWidget(3, 2, parent);
    table->setObjectName(QStringLiteral("adapterTable"));
    const QString labels[] = {QStringLiteral("Address"), QStringLiteral("Subnet Mask"), QStringLiteral("Gateway")};
    const QString values[] = {address.address, address.netmask, gateways.join(QStringLiteral(", "))};
    for (int row = 0; row < 3; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(labels[row]));
        table->setItem(row, 1, new QTableWidgetItem(values[row]));
    }
    table->resizeColumnsToContents();
    int height = 2;
    for (int row = 0; row < 3; ++row)
        height += table->rowHeight(row);
    table->setMinimumHeight(height);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

}  // namespace

NetworkingDetailsDialog::NetworkingDetailsDialog(QWidget* parent, Qt::WindowFlags flags)
    : NetworkingDetailsDialog(SystemNetworkAdapterQuery(), parent, flags) {}

NetworkingDetailsDialog::NetworkingDetailsDialog(const INetworkAdapterQuery& query, QWidget* parent,
                                                 Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setObjectName(QStringLiteral("NetworkingDetailsDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Networking Details"));
    build(query);
}

NetworkingDetailsDialog::~NetworkingDetailsDialog() = default;

void NetworkingDetailsDialog::build(const INetworkAdapterQuery& query) {
    NetworkDetails details;
    if (query.query(details))
        buildDetails(details);
    else
        buildUnavailable();
}

void NetworkingDetailsDialog::buildDetails(const NetworkDetails& details) {
    auto layout = new QVBoxLayout(this);
    bool found = false;
    for (const NetworkDetails::Adapter& adapter : details.adapters) {
        for (const NetworkDetails::Address& address : details.addresses) {
            if (address.address == QLatin1String("127.0.0.1") || address.index != adapter.index)
                continue;
            auto name = new QLabel(adapter.friendlyName, this);
            name->setObjectName(QStringLiteral("adapterName"));
            name->setTextFormat(Qt::PlainText);
            layout->addWidget(name);
            layout->addWidget(addressTable(address, adapter.gateways, this));
            found = true;
        }
    }
    if (!found) {
        auto none = new QLabel(QStringLiteral("No network connection found."), this);
        none->setObjectName(QStringLiteral("noConnectionLabel"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
    }
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto buttons = new QHBoxLayout();
    buttons->addItem(horizontalSpacer());
    auto ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(ok);
    if (!found)
        buttons->addItem(horizontalSpacer());
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->activate();
    resize(sizeHint().width(), minimumHeight());
}

void NetworkingDetailsDialog::buildUnavailable() {
    auto layout = new QVBoxLayout(this);
    auto message = new QHBoxLayout();
    message->setSpacing(20);
    auto icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("unavailableIcon"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size));
    message->addWidget(icon);
    auto text = new QLabel(QStringLiteral("<HTML>Unable to query the system for your networking details.<BR/>Please "
                                          "consult your operating system settings for those details.</HTML>"),
                           this);
    text->setObjectName(QStringLiteral("unavailableLabel"));
    text->setAlignment(Qt::AlignLeft);
    message->addWidget(text);
    layout->addLayout(message);
    auto buttons = new QHBoxLayout();
    buttons->addItem(horizontalSpacer());
    auto ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
