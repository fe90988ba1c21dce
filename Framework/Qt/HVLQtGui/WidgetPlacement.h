#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QPoint>

class QWidget;

/// Shows `widget` at the global point `point`. A widget with a layout is first given its final
/// size and moved left and up as far as needed to end inside the screen holding the point; a
/// widget without a layout is shown exactly at the point. UI thread only.
HVLQTGUI_EXPORT void showWidgetAtPoint(QWidget* widget, QPoint point);
