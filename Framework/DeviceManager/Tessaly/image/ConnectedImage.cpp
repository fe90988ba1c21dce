/*
 * Forwards showing, hiding and freeing to the optional function objects.
 */
#include "DeviceManager/Tessaly/image/ConnectedImage.h"

namespace Halvane {

ConnectedImage::~ConnectedImage() {
    freePixels();
}

bool ConnectedImage::show(bool flag) {
    return showFunction ? showFunction(true, flag) : false;
}

bool ConnectedImage::hide(bool flag) {
    return showFunction ? showFunction(false, flag) : false;
}

bool ConnectedImage::isShown() {
    return false;
}

void ConnectedImage::freePixels() {
    if (releasePixels)
        releasePixels(pixels);
    // Both are cleared so that the destructor, running after an explicit call, does not free the
    // pixels twice.
    releasePixels = nullptr;
    pixels = nullptr;
}

}  // namespace Halvane
