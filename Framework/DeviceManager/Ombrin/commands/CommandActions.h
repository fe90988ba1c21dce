#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Commands/Drawing.h"
#include "Device/Cmd.h"
#include "Device/Values.h"
#include <functional>
#include <memory>
#include <string>

class Instrumentation;

// The actions of the projector device's commands, one group per file of this folder. Each
// takes the device, the command's type name (for the failures it raises) and the command's
// parameters, and talks to the projector through the device's shared interpreter. They run on
// the thread that executes the command.
namespace Ombrin::Commands {

using Halvane::DeviceFramework2::OmbrinDevice;
namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;

// ---- layers, fills and boxes ----------------------------------------------------------------

/// Whether the device draws on `layer`: 1, 2, 4 and 5; 6 with a subliminal sprite engine.
bool canDrawOnLayer(const OmbrinDevice& device, Drawing::Layer layer);
/// The colour frame rate of the device's family: 64 120 Hz, 67 180 Hz, others 240 Hz.
double colorFrameRate(const OmbrinDevice& device);
/// Clears what the device drew (display off, boxes of the layers down to 2, check pattern)
/// and selects the internal test pattern `code`. Layer 6 is refused.
void clearAllAndSelectItp(OmbrinDevice& device, const std::string& typeName, Drawing::Layer layer, unsigned code);
/// Points the sprite processor at the layer: subliminal for 6, "pre" for 2, "post" for 4 to 6;
/// CommandParameterValidationException ("determine pre post", "Layer not supported") otherwise.
void prepareSpriteProcessorForDrawingOnLayer(OmbrinDevice& device, const std::string& typeName, Drawing::Layer layer);
void drawBoxes(OmbrinDevice& device, const std::string& typeName,
               const Drawing::TestPatternDrawBoxesParameters& parameters, Instrumentation& step);
void clearBoxes(OmbrinDevice& device, const std::string& typeName,
                const Drawing::TestPatternFlushParameters& parameters);
void flushBoxes(OmbrinDevice& device, const std::string& typeName,
                const Drawing::TestPatternFlushParameters& parameters);
/// Shows the image on the layer through the uploaded-image interface, converted to pixel
/// format 1 unless it has no width. A failure of the upload or of the display is raised as a
/// DeviceException of the command framework with the interface's message.
void uploadImage(OmbrinDevice& device, const std::string& typeName, const Drawing::UploadImageParameters& parameters);
/// Draws the collection's items as sprites on layer 2, 4, 5 or 6 (others: "Layer not
/// supported", nothing sent), holding the drawing lock; the sprite processor's location and
/// subliminal flag are put back however it ends.
void drawCollection(OmbrinDevice& device, const std::string& typeName,
                    const Drawing::DrawCollectionParameters& parameters, Instrumentation& step);

// ---- lens focus ---------------------------------------------------------------------------

void setLensFocus(OmbrinDevice& device, int value);
int getLensFocus(OmbrinDevice& device, const std::string& typeName);
Halvane::DeviceFramework2::Device::FocusSettings getLensFocusProperties(OmbrinDevice& device,
                                                                        const std::string& typeName);

// ---- synchronised execution ---------------------------------------------------------------

void queueSyncRequests(OmbrinDevice& device, const std::string& typeName,
                       const Halvane::DeviceFramework2::Device::SyncQueueRequestsParameters& parameters);
void clearSyncRequests(OmbrinDevice& device, const std::string& typeName);
void prepareSyncExecution(OmbrinDevice& device, const std::string& typeName,
                          const Halvane::DeviceFramework2::Device::SyncPrepareToExecuteParameters& parameters);
void executeSync(OmbrinDevice& device, const std::string& typeName,
                 const Halvane::DeviceFramework2::Device::SyncExecuteParameters& parameters);
std::string syncExecutionResult(OmbrinDevice& device, const std::string& typeName);

// ---- camera synchronisation ---------------------------------------------------------------

bool sslEnabledState(OmbrinDevice& device, const std::string& typeName);
bool sslRunningState(OmbrinDevice& device, const std::string& typeName);
void sslCameraTriggerBlack2Black(OmbrinDevice& device, const std::string& typeName);
/// Sets the normal-to-inverse delay from the camera's rate and the output rate that
/// `outputFps` reads.
void setSslCameraFps(OmbrinDevice& device, const std::string& typeName, int cameraFps,
                     const OmbrinDevice::GetAction<double>& outputFps);
void setSslTriggerAdvanceUs(OmbrinDevice& device, const std::string& typeName, int microseconds);
/// The whole SetEnableSSL handler: failures go to the failure callback, or leave as
/// DeviceException without one; a command of another class comes back untouched.
std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> runEnableSsl(
    OmbrinDevice& device, std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd,
    const Halvane::DeviceFramework2::Device::CmdResultCallbacks& callbacks);

// ---- frame rates --------------------------------------------------------------------------

void setItpFps(OmbrinDevice& device, const std::string& typeName, int fps);
int getItpFps(OmbrinDevice& device, const std::string& typeName);
double getOutputFps(OmbrinDevice& device);
int getFrameDelay(OmbrinDevice& device, const std::string& typeName);

}  // namespace Ombrin::Commands
