#pragma once

// The resource paths of the main window's pictures, in one place for the code and the form that
// name them. The pictures are drawn in Resources/ and rendered into PlyraMain.qrc at build time.

namespace PlyraResourcePaths {

/// The animation beside the status-bar text during long work.
inline constexpr char kSpinner[] = ":/Plyra/Resources/spinner.gif";
/// The focus border of the layer buttons (their style sheets).
inline constexpr char kFocusBorder[] = ":/Plyra/Resources/focus_border.png";
/// An eye button whose layer is shown.
inline constexpr char kEyeShown[] = ":/Plyra/Resources/eye20.png";
/// An eye button whose layer is hidden.
inline constexpr char kEyeHidden[] = ":/Plyra/Resources/noeye20.png";
/// A send toggle that is checked: sending of its layer is off.
inline constexpr char kSendOff[] = ":/Plyra/Resources/sidebar_no_sendpack_16.png";
/// A send toggle that is not checked.
inline constexpr char kSendOn[] = ":/Plyra/Resources/sidebar_sendpack_16.png";
/// The focus borders of the side buttons: with the focus,
inline constexpr char kSideFocusFlat[] = ":/Plyra/Resources/sideFocusFlat.png";
/// hovered with the focus,
inline constexpr char kSideFocusOut[] = ":/Plyra/Resources/sideFocusOut.png";
/// and pressed or checked with the focus.
inline constexpr char kSideFocusIn[] = ":/Plyra/Resources/sideFocusIn.png";
/// The square recoloured to a colour (grid-colour buttons, colour lists).
inline constexpr char kColourSquare[] = ":/Plyra/Resources/bullet_square.png";
/// The selected points recoloured to their colour.
inline constexpr char kSelectedPointsColour[] = ":/Plyra/Resources/selectpts_color.png";
/// Selected points in several colours.
inline constexpr char kSelectedPointsMixed[] = ":/Plyra/Resources/show_selectpts_02.png";

/// A picture and the size it is drawn at, the size it is shown at unless its line says otherwise.
struct Picture {
    const char* path;
    int width;
    int height;
};

/// Every picture the main window, its form and its models name. The icon holds six sizes from
/// 16 to 256 pixels; the largest is given.
inline constexpr Picture kMainWindowPictures[] = {
    // the ribbon (shown at 32 x 32; the demo buttons at 32 x 33, the grid-colour square at 20 x 16)
    {":/Plyra/Resources/document_plain_new32.png", 32, 32},
    {":/Plyra/Resources/folder_document32.png", 32, 32},
    {":/Plyra/Resources/projector_import.png", 32, 32},
    {":/Plyra/Resources/floppy_disk32.png", 32, 32},
    {":/Plyra/Resources/floppy_disks32.png", 32, 32},
    {":/Plyra/Resources/config_properties.png", 32, 32},
    {":/Plyra/Resources/warp_download32.png", 32, 32},
    {":/Plyra/Resources/blend_download32.png", 32, 32},
    {":/Plyra/Resources/options.png", 32, 32},
    {":/Plyra/Resources/edit_undo.png", 32, 32},
    {":/Plyra/Resources/edit_redo.png", 32, 32},
    {":/Plyra/Resources/projector.png", 32, 32},
    {":/Plyra/Resources/projector_remove.png", 32, 32},
    {":/Plyra/Resources/projector_selectall.png", 32, 32},
    {":/Plyra/Resources/projector_swap.png", 32, 32},
    {":/Plyra/Resources/projector_identity.png", 32, 32},
    {":/Plyra/Resources/all_upload32.png", 32, 32},
    {":/Plyra/Resources/warp_upload32.png", 32, 32},
    {":/Plyra/Resources/blend_upload32.png", 32, 32},
    {":/Plyra/Resources/show_selectpts_02.png", 32, 32},
    {":/Plyra/Resources/selectpts_color.png", 16, 16},  // also a menu picture: centred in the ribbon's 32 x 32
    {":/Plyra/Resources/testpattern_auto.png", 32, 32},
    {":/Plyra/Resources/testpattern_draw.png", 32, 32},
    {":/Plyra/Resources/testpattern_clear.png", 32, 32},
    {":/Plyra/Resources/testpattern_griddensity.png", 32, 32},
    {":/Plyra/Resources/testpattern_linecolor.png", 32, 32},
    {":/Plyra/Resources/testpattern_fill.png", 32, 32},
    {":/Plyra/Resources/bullet_square.png", 16, 16},  // centred in the 20 x 16 of its buttons
    {":/Plyra/Resources/testpattern_medium.png", 32, 32},
    {":/Plyra/Resources/testpattern_outlines.png", 32, 32},
    {":/Plyra/Resources/griddensity_medium.png", 32, 32},
    {":/Plyra/Resources/demo_native.png", 32, 33},
    {":/Plyra/Resources/demo_warp_blend.png", 32, 33},
    {":/Plyra/Resources/demo_warp.png", 32, 33},
    {":/Plyra/Resources/demo_blend.png", 32, 33},
    {":/Plyra/Resources/zoom_in.png", 32, 32},
    {":/Plyra/Resources/zoom_out.png", 32, 32},
    {":/Plyra/Resources/zoom_revert.png", 32, 32},
    {":/Plyra/Resources/diagnostics_view.png", 32, 32},
    {":/Plyra/Resources/diagnostics_export02.png", 32, 32},
    {":/Plyra/Resources/help_documentation.png", 32, 32},
    {":/Plyra/Resources/information.png", 32, 32},
    {":/Plyra/Resources/RecordButton.png", 32, 32},
    {":/Plyra/Resources/StopButton.png", 32, 32},
    // the layer panel: eye buttons (20 x 16), send toggles (16 x 16), layer buttons and Send (32 x 32)
    {":/Plyra/Resources/eye20.png", 20, 16},
    {":/Plyra/Resources/noeye20.png", 20, 16},
    {":/Plyra/Resources/sidebar_sendpack_16.png", 16, 16},
    {":/Plyra/Resources/sidebar_no_sendpack_16.png", 16, 16},
    {":/Plyra/Resources/warp32.png", 32, 32},
    {":/Plyra/Resources/blend32.png", 32, 32},
    {":/Plyra/Resources/mask32.png", 32, 32},
    {":/Plyra/Resources/mapper_mask.png", 32, 32},
    {":/Plyra/Resources/screen_mask.png", 32, 32},
    {":/Plyra/Resources/brightness32.png", 32, 32},
    {":/Plyra/Resources/send_32.png", 32, 32},
    // the side tool pages (32 x 32; the brightness-uniformity modes at 28 x 28), with the pictures of their checked state
    {":/Plyra/Resources/Keystone_32.png", 32, 32},
    {":/Plyra/Resources/Keystone_32_wht.png", 32, 32},
    {":/Plyra/Resources/warp_spring_mode.png", 32, 32},
    {":/Plyra/Resources/warp_spring_mode_white.png", 32, 32},
    {":/Plyra/Resources/point_labels.png", 32, 32},
    {":/Plyra/Resources/point_labels_white.png", 32, 32},
    {":/Plyra/Resources/reset.png", 16, 16},  // also a menu picture: centred in the side buttons' 32 x 32
    {":/Plyra/Resources/blend_mode.png", 32, 32},
    {":/Plyra/Resources/blend_add_edge.png", 32, 32},
    {":/Plyra/Resources/blend_add_edge_white.png", 32, 32},
    {":/Plyra/Resources/blend_remove_edge.png", 32, 32},
    {":/Plyra/Resources/blend_dropoff.png", 32, 32},
    {":/Plyra/Resources/pointMode.png", 28, 28},
    {":/Plyra/Resources/pointMode_white.png", 28, 28},
    {":/Plyra/Resources/boundaryMode.png", 28, 28},
    {":/Plyra/Resources/boundaryMode_white.png", 28, 28},
    // the keyboard-focus borders of the layer buttons and of the side buttons
    {":/Plyra/Resources/focus_border.png", 9, 9},
    {":/Plyra/Resources/sideFocusFlat.png", 9, 9},
    {":/Plyra/Resources/sideFocusOut.png", 9, 9},
    {":/Plyra/Resources/sideFocusIn.png", 9, 9},
    // the status-bar spinner, the application's icon (its largest size) and the splash picture
    {":/Plyra/Resources/spinner.gif", 16, 16},
    {":/Plyra/Resources/plyra_icon.ico", 256, 256},
    {":/Plyra/Resources/splashscreen_plyra2.png", 510, 300},
};

}  // namespace PlyraResourcePaths
