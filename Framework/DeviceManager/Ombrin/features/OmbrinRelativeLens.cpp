#include "DeviceManager/Ombrin/features/OmbrinRelativeLens.h"

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinRelativeLens");
}

OmbrinRelativeLens::OmbrinRelativeLens(Device* device)
    : OmbrinRelativeLens(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinRelativeLens::OmbrinRelativeLens(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : RelativeLensInterface(device), m_interpreter(std::move(interpreter)) {
    initializeCommandMap();
}

OmbrinRelativeLens::OmbrinRelativeLens(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : RelativeLensInterface(nullptr), m_constructionFlag(constructionFlag), m_interpreter(std::move(interpreter)) {
    initializeCommandMap();
}

OmbrinRelativeLens::~OmbrinRelativeLens() {
    LOG4CXX_DEBUG(logger, "OmbrinRelativeLens::~OmbrinRelativeLens()");
}

void OmbrinRelativeLens::initializeCommandMap() {
    if (!m_commands.empty())
        return;
    m_commands = {{FocusStep, "LMV+FSTP"},           {ZoomStep, "LMV+ZSTP"},         {HorizontalOffsetStep, "LMV+HSTP"},
                  {VerticalOffsetStep, "LMV+VSTP"},  {FocusRun, "LMV+FRUN"},         {ZoomRun, "LMV+ZRUN"},
                  {HorizontalOffsetRun, "LMV+HRUN"}, {VerticalOffsetRun, "LMV+VRUN"}};
}

std::string OmbrinRelativeLens::getCommandString(LENS_COMMAND command) const {
    return Ombrin::lookupCode(m_commands, command);
}

void OmbrinRelativeLens::send(LENS_COMMAND command, int value) {
    m_interpreter->setValue(getCommandString(command), Json::Value(value));
}

void OmbrinRelativeLens::startFocusMove(bool forward) {
    send(FocusRun, forward ? 1 : -1);
}
void OmbrinRelativeLens::stopFocusMove() {
    send(FocusRun, 0);
}
void OmbrinRelativeLens::stepFocusMove(int steps) {
    send(FocusStep, steps);
}
void OmbrinRelativeLens::startZoomMove(bool forward) {
    send(ZoomRun, forward ? 1 : -1);
}
void OmbrinRelativeLens::stopZoomMove() {
    send(ZoomRun, 0);
}
void OmbrinRelativeLens::stepZoomMove(int steps) {
    send(ZoomStep, steps);
}
void OmbrinRelativeLens::startHorizontalOffsetMove(bool forward) {
    send(HorizontalOffsetRun, forward ? 1 : -1);
}
void OmbrinRelativeLens::stopHorizontalOffsetMove() {
    send(HorizontalOffsetRun, 0);
}
void OmbrinRelativeLens::stepHorizontalOffsetMove(int steps) {
    send(HorizontalOffsetStep, steps);
}
void OmbrinRelativeLens::startVerticalOffsetMove(bool forward) {
    send(VerticalOffsetRun, forward ? 1 : -1);
}
void OmbrinRelativeLens::stopVerticalOffsetMove() {
    send(VerticalOffsetRun, 0);
}
void OmbrinRelativeLens::stepVerticalOffsetMove(int steps) {
    send(VerticalOffsetStep, steps);
}
