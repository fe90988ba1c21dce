#pragma once

#include "PlyraMain/Export.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include <QObject>
#include <memory>
#include <set>

class MultiDevice;
class PlyraModel;
class PlyraProjector;

/// The projectors selected on the canvas, with their devices mirrored into one MultiDevice so
/// that a device call can reach every selected projector. The members are projectors of the
/// open document; the model empties the selection before it discards the document.
///
/// Thread rule: UI thread only.
class PLYRAMAIN_EXPORT ProjectorSelection : public QObject {
    Q_OBJECT

public:
    /// The model is not owned and outlives the selection.
    explicit ProjectorSelection(PlyraModel* model);
    ~ProjectorSelection() override;

    /// Empties the MultiDevice and the set, then announces the change.
    void clearProjectorList();
    /// Empties the set and the MultiDevice without announcing it.
    void clearSilently();
    bool listIsEmpty() const { return m_selected.empty(); }
    const std::set<PlyraProjector*>& getListSelectedProjectors() const { return m_selected; }
    /// The group of the selected projectors' devices.
    const MultiDevice& getMultiDevice() const { return *m_multiDevice; }

public Q_SLOTS:
    /// Selects or deselects the document's projector of `uid`; announces the change in every
    /// case, also when nothing changed or the document has no such projector.
    void changeSelectedProjector(const PlyraProjectorUID& uid, bool selected);

Q_SIGNALS:
    void projectorSelectionChanged();

private:
    PlyraModel* const m_model;
    std::set<PlyraProjector*> m_selected;  // ordered by address
    std::unique_ptr<MultiDevice> m_multiDevice;
};
