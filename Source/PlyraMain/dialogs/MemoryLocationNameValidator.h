#pragma once

#include "PlyraMain/Export.h"
#include <QValidator>

/// The characters of a memory-location name: letters and digits of any script, "_" and "-".
/// Every text of those only is acceptable, the empty one too (the dialogs refuse an empty name
/// themselves); any other character makes it invalid. Never intermediate. UI thread only.
class PLYRAMAIN_EXPORT MemoryLocationNameValidator : public QValidator {
    Q_OBJECT
public:
    explicit MemoryLocationNameValidator(QObject* parent = nullptr);
    ~MemoryLocationNameValidator() override;

    /// The cursor position is neither read nor moved.
    State validate(QString& text, int& position) const override;
};
