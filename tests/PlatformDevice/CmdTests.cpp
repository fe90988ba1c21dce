/*
 * Exercises command objects and the exceptions raised around them as plain values, with no device
 * involved. A get command starts without a result, takes one through setResult and raises when
 * read too early; run and parameter commands hand back the payload they were built with. Names and
 * keys are derived from the command's class, and the exceptions use the same names to say which
 * command failed.
 */
#include "Device/Cmd.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Halvane::DeviceFramework2::Device;

TEST(Cmd, GetCommandsStartWithoutResultAndRaiseWhenRead) {
    GetEPowerState cmd;
    EXPECT_FALSE(cmd.hasResult());
    try {
        cmd.getResult();
        FAIL() << "no exception";
    } catch (const Exceptions::CmdResultNotAvailableException& e) {
        EXPECT_EQ(e.commandTypeName(), "Halvane::DeviceFramework2::Device::GetEPowerState");
        // No text was given, so text() stays empty and what() falls back to the exception's name,
        // a colon and the command type.
        EXPECT_EQ(e.text(), "");
        EXPECT_STREQ(e.what(), "CmdResultNotAvailableException: Halvane::DeviceFramework2::Device::GetEPowerState");
    }
    cmd.setResult(Standby);
    ASSERT_TRUE(cmd.hasResult());
    EXPECT_EQ(cmd.getResult(), Standby);

    // The result is part of a command's state, so a copy made after setResult must hold it too.
    GetCmd<std::string> copy;
    copy.setResult("abc");
    GetCmd<std::string> other(copy);
    EXPECT_EQ(other.getResult(), "abc");
}

TEST(Cmd, SetAndParameterCommandsCarryTheirValues) {
    Geometry::RunSaveLastSetWarp save(IndexedItem{3, "Stage left"});
    EXPECT_EQ(save.getValue().idx, 3);
    EXPECT_EQ(save.getValue().name, "Stage left");

    Geometry::GetWithParameterCanSaveInPowerState canSave(Standby);
    EXPECT_EQ(canSave.getParameter(), Standby);
    EXPECT_FALSE(canSave.hasResult());

    Drawing::RunFill50GrayTo fill(Drawing::FillParameters{static_cast<Drawing::Layer>(5)});
    // The 5 must come back just as it was cast in.
    EXPECT_EQ(fill.getValue().layer, 5);
    // Built without arguments, the command still carries a payload, with NoLayer as its layer.
    EXPECT_EQ(Drawing::RunClearTo().getValue().layer, Drawing::NoLayer);

    EXPECT_EQ(kInvalidSlot.index, -1);
    EXPECT_EQ(kDisabledSlot.name, "Disabled Slot Index");
}

TEST(Cmd, TypeNamesAreReadableAndKeysDifferPerClass) {
    EXPECT_EQ(cmdTypeName(Geometry::GetWarpSlotIndexRange()),
              "Halvane::DeviceFramework2::Device::Geometry::GetWarpSlotIndexRange");
    EXPECT_EQ(cmdTypeName(Drawing::RunClearTo()), "Halvane::DeviceFramework2::Device::Drawing::RunClearTo");
    // Same payload type, different classes: different keys.
    EXPECT_NE(cmdTypeKey(Geometry::GetWarpSaveProgress()), cmdTypeKey(Geometry::GetWhiteLevelBlendSaveProgress()));
    // Binding to the base reference hides the static type, so equal keys here show that the key
    // follows the object's real class. The reference also keeps the temporary alive until the test
    // ends.
    const Cmd& asBase = Geometry::GetWarpSaveProgress();
    EXPECT_EQ(cmdTypeKey(asBase), cmdTypeKey(Geometry::GetWarpSaveProgress()));
}

TEST(DeviceExceptions, TextIsTheGivenTextOrNameAndCommandType) {
    using namespace Exceptions;
    struct Case {
        // Held as a callable so that the throw happens inside the loop's try block and not while
        // the table is built.
        std::function<void()> raise;
        const char* what;
        const char* type;
    };
    // Two rows capture this by reference, so it has to outlive the table.
    const GetModel model;
    // A given text is used alone: "interface not available" gives exactly that. An empty one gives
    // the exception's name and the command type, as in "CommandNotAvailableNowException: T".
    const Case cases[] = {
        {[&] { throw IncorrectCommandTypeException(model); },
         "Incorrect command type: Halvane::DeviceFramework2::Device::GetModel",
         "Halvane::DeviceFramework2::Device::GetModel"},
        {[] { throw IncorrectCommandTypeException(std::string("Halvane::KelvraDevice::GetWarpFile")); },
         "Incorrect command type: Halvane::KelvraDevice::GetWarpFile", "Halvane::KelvraDevice::GetWarpFile"},
        {[&] { throw CommandNotSupportedException(model); },
         "Command not supported: Halvane::DeviceFramework2::Device::GetModel",
         "Halvane::DeviceFramework2::Device::GetModel"},
        {[] { throw CommandNotAvailableNowException("T", "interface not available"); }, "interface not available", "T"},
        {[] { throw CommandNotAvailableNowException("T", ""); }, "CommandNotAvailableNowException: T", "T"},
        {[] { throw CommandParameterValidationException("T", ""); }, "CommandParameterValidationException: T", "T"},
        {[] { throw CmdResponseIndicatesFailureException("T", "Nothing to queue"); }, "Nothing to queue", "T"},
        {[] { throw CmdResponseParseException("bad reply"); }, "bad reply", ""},
        {[] { throw NullPtrException("Geometry save info is nullptr"); }, "Geometry save info is nullptr", ""},
        {[] { throw DeviceException("Subliminal layer not supported"); }, "Subliminal layer not supported", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {  // the whole family is standard
            const auto* device = dynamic_cast<const DeviceException*>(&e);
            // An assertion, because the checks below read through this pointer.
            ASSERT_NE(device, nullptr);
            EXPECT_STREQ(e.what(), c.what);
            // Exceptions raised with a text alone are expected to answer an empty command type,
            // not null.
            EXPECT_EQ(device->commandTypeName(), c.type);
        }
    }
}
