#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QDialog>

class INetworkAdapterQuery;
struct NetworkDetails;

/// Shows the address, subnet mask and gateways of each IPv4 address of the machine's
/// adapters (loopback left out), so that a user searching for projectors sees which networks
/// the machine is on. Everything is built at construction; it ends through OK or the close
/// button. UI thread only.
class HVLQTGUI_EXPORT NetworkingDetailsDialog : public QDialog {
public:
    /// Reads the machine's adapters.
    explicit NetworkingDetailsDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    /// Reads the adapters through `query`, which is used only during construction.
    NetworkingDetailsDialog(const INetworkAdapterQuery& query, QWidget* parent = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags());
    ~NetworkingDetailsDialog() override;

private:
    void build(const INetworkAdapterQuery& query);
    void buildDetails(const NetworkDetails& details);
    void buildUnavailable();
};
