/*
 * Writes a fixed table of preset colours into Qt's shared standard colours whenever a dialog is
 * constructed.
 */
#include "PlyraMain/shell/HVLColorDialog.h"

namespace {

struct Preset {
    int slot;
    QRgb rgb;
};

const Preset kPresets[] = {
    {2, 0xAA0000},  {6, 0x00FFFF},  {9, 0xAA55FF},  {11, 0x005500}, {12, 0x0000FF}, {18, 0xFF00FF},
    {24, 0xFF0000}, {30, 0xFFFF00}, {38, 0x00AA00}, {42, 0xFFFFFF}, {45, 0xAAAA00}, {47, 0xAAFF00},
};

}  // namespace

HVLColorDialog::HVLColorDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent) {
    // The table holds no alpha: QColor's QRgb constructor ignores it and makes each colour opaque.
    for (const Preset& preset : kPresets)
        QColorDialog::setStandardColor(preset.slot, QColor(preset.rgb));
}

HVLColorDialog::~HVLColorDialog() = default;
