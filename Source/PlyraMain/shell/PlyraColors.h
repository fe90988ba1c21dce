/*
 * Fixes the palette of the canvas as red, green, blue and optional alpha values from 0 to 255.
 * Shapes such as point labels, previews and graphics pair an opaque outline with a translucent
 * fill of the same three components. Projector shades come in sets of fill, light, mid and dark
 * for the normal, hover and selected states, with lighter variants for highlighting. Constants
 * that share numbers are separate entries, apart from the one grey copied from the background, so
 * changing one leaves its twins as they were.
 */
#pragma once

#include <QColor>

// The colours of the canvas drawing code. Each source file that includes this header holds
// its own copies, made when the library loads in the order below (the grey of projector
// rectangles is a copy of the canvas background, so that comes first). Alpha is 255 unless
// given. Six more colours, two of them four-component shades, come with the canvas drawing
// code that uses them.

static const QColor ACTIVE_CURVE_COLOR(255, 192, 0);
static const QColor ACTIVE_POINT_COLOR(255, 223, 128);
// Alpha 64 of 255 lets about three quarters of what lies below show through, so this panel tints
// the drawing instead of covering it.
static const QColor EDGE_BLEND_PANEL_COLOR(128, 128, 128, 64);
static const QColor EDGE_BLEND_POINT_DARK_COLOR(0, 0, 0);
static const QColor CANVAS_BACKGROUND_COLOR(146, 146, 146);
static const QColor CURVE_COLOR(0, 0, 0);
static const QColor BRIGHTNESS_LINE_SHADOW_COLOR(0, 0, 0, 128);
static const QColor HINT_SEGMENT_KIND1_COLOR(255, 0, 0);
static const QColor EDGE_BLEND_LINE_LIGHT_COLOR(255, 255, 255);
static const QColor HINT_GRID_COLOR(224, 224, 224);
static const QColor EDGE_BLEND_LINE_COLOR(111, 154, 211);
static const QColor HOVERED_CURVE_COLOR(255, 255, 255);
static const QColor BRIGHTNESS_POINT_SHADE_COLOR(128, 128, 128, 64);
static const QColor HOVERED_POINT_COLOR(255, 255, 255, 128);
static const QColor PROJECTOR_NORMAL_FILL_COLOR(128, 128, 128);
static const QColor PROJECTOR_NORMAL_LIGHT_COLOR(176, 176, 176);
static const QColor PROJECTOR_NORMAL_MID_COLOR(153, 153, 153);
static const QColor PROJECTOR_NORMAL_DARK_COLOR(121, 121, 121);
static const QColor KEYSTONE_COLOR(155, 228, 82);
static const QColor KEYSTONE_SHADE_COLOR(153, 153, 153, 128);
static const QColor POINT_LABEL_FILL_COLOR(192, 192, 192, 64);
static const QColor POINT_LABEL_BORDER_COLOR(192, 192, 192);
static const QColor PREVIEW_FILL_COLOR(111, 154, 211, 128);
static const QColor PREVIEW_OUTLINE_COLOR(111, 154, 211);
static const QColor PROJECTOR_FLAGGED_PEN_COLOR(255, 159, 26);
static const QColor POINT_COLOR(0, 0, 0);
static const QColor PROJECTOR_RECT_GREY_COLOR(CANVAS_BACKGROUND_COLOR);
// The hover shades are darker than the normal ones, for example 100 against 128 for the fill and
// 70 against 121 for the dark shade.
static const QColor PROJECTOR_HOVER_FILL_COLOR(100, 100, 100);
static const QColor PROJECTOR_HOVER_LIGHT_COLOR(136, 136, 136);
static const QColor PROJECTOR_HIGHLIGHT_LIGHT_COLOR(176, 176, 176);
static const QColor PROJECTOR_HOVER_MID_COLOR(120, 120, 120);
static const QColor PROJECTOR_HIGHLIGHT_FILL_COLOR(153, 153, 153);
static const QColor PROJECTOR_HOVER_DARK_COLOR(70, 70, 70);
static const QColor PROJECTOR_HIGHLIGHT_DARK_COLOR(121, 121, 121);
static const QColor PROJECTOR_RECT_WHITE_COLOR(255, 255, 255);
static const QColor PROJECTOR_PEN_COLOR(255, 255, 255);
// Alpha 92 of 255 is about 36 percent cover; the outline below repeats 0, 91, 211 at full alpha,
// so a new hue has to go into both lines.
static const QColor PROJECTOR_GRAPHIC_FILL_COLOR(0, 91, 211, 92);
static const QColor PROJECTOR_GRAPHIC_OUTLINE_COLOR(0, 91, 211);
static const QColor SELECTED_CURVE_COLOR(255, 192, 0);
static const QColor SELECTED_POINT_COLOR(255, 192, 0, 128);
static const QColor POINT_OUTLINE_COLOR(0, 0, 0);
static const QColor PROJECTOR_SELECTED_FILL_COLOR(111, 154, 211);
static const QColor PROJECTOR_SELECTED_LIGHT_COLOR(144, 184, 226);
// The highlighted shades of a selected projector are its plain shades made lighter: light rises by
// 26 per component, from 144, 184, 226 to 170, 210, 252, and dark by 13.
static const QColor PROJECTOR_SELECTED_HIGHLIGHT_LIGHT_COLOR(170, 210, 252);
static const QColor PROJECTOR_SELECTED_MID_COLOR(120, 163, 222);
static const QColor PROJECTOR_SELECTED_HIGHLIGHT_FILL_COLOR(146, 189, 248);
static const QColor PROJECTOR_SELECTED_DARK_COLOR(87, 128, 183);
static const QColor PROJECTOR_SELECTED_HIGHLIGHT_DARK_COLOR(100, 141, 196);
static const QColor PROJECTOR_SELECTED_PEN_COLOR(255, 255, 255);
static const QColor UNFOCUSED_SELECTED_CURVE_COLOR(192, 192, 192);
static const QColor UNFOCUSED_SELECTED_POINT_COLOR(192, 192, 192, 128);
static const QColor SPRING_CURVE_COLOR(255, 192, 0);
static const QColor HINT_SEGMENT_KIND2_COLOR(255, 96, 0);
static const QColor EDGE_BLEND_POINT_LIGHT_COLOR(255, 255, 255);
static const QColor EDGE_BLEND_POINT_PEN_COLOR(0, 0, 0);
