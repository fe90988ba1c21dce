#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/Values.h"

#include <memory>
#include <string>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {
class JsonConnection;
}

/// ColorInterface served by a JSON-RPC device server: each operation is one request
/// "ColorInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged. It logs nothing. The constructors register the colour
/// keys ("Gamut", the adjustment type and its list, the adjustment item and its list) that
/// are still missing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock). The
/// adjustment list it hands out is replaced by every successful getColorAdjustmentList, so
/// one thread at a time asks for it and reads it; the other lists are the callers' own.
class JAYDEV_EXPORT JsonColor : public ColorInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonColor(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonColor(Communicator* communicator);
    ~JsonColor() override;

    /// Not served: throws HalvaneException "Not Implemented" and sends nothing.
    bool isColorMatcherEnabled() override;
    int getSelectedColorAdjustment() override;
    int getRedOfRed() override;
    int getRedOfRedMin() override;
    int getRedOfRedMax() override;
    int getGreenOfRed() override;
    int getGreenOfRedMin() override;
    int getGreenOfRedMax() override;
    int getBlueOfRed() override;
    int getBlueOfRedMin() override;
    int getBlueOfRedMax() override;
    int getRedOfGreen() override;
    int getRedOfGreenMin() override;
    int getRedOfGreenMax() override;
    int getGreenOfGreen() override;
    int getGreenOfGreenMin() override;
    int getGreenOfGreenMax() override;
    int getBlueOfGreen() override;
    int getBlueOfGreenMin() override;
    int getBlueOfGreenMax() override;
    int getRedOfBlue() override;
    int getRedOfBlueMin() override;
    int getRedOfBlueMax() override;
    int getGreenOfBlue() override;
    int getGreenOfBlueMin() override;
    int getGreenOfBlueMax() override;
    int getBlueOfBlue() override;
    int getBlueOfBlueMin() override;
    int getBlueOfBlueMax() override;
    void setSelectedColorAdjustment(int adjustment) override;
    void setRedOfRed(int value) override;
    void setGreenOfRed(int value) override;
    void setBlueOfRed(int value) override;
    void setRedOfGreen(int value) override;
    void setGreenOfGreen(int value) override;
    void setBlueOfGreen(int value) override;
    void setRedOfBlue(int value) override;
    void setGreenOfBlue(int value) override;
    void setBlueOfBlue(int value) override;
    /// The three list reads replace the whole list with the answer, whatever its length, and
    /// answer whether it has the expected length; a failed call leaves the list as it was.
    bool getSaturationValueRanges(std::vector<int>& values) override;
    bool getSaturationValues(std::vector<int>& values) override;
    void setColorXY(std::vector<int>& values, int which) override;
    unsigned getRedX() override;
    unsigned getRedY() override;
    unsigned getGreenX() override;
    unsigned getGreenY() override;
    unsigned getBlueX() override;
    unsigned getBlueY() override;
    unsigned getWhiteX() override;
    unsigned getWhiteY() override;
    void setRedX(int value) override;
    void setRedY(int value) override;
    void setGreenX(int value) override;
    void setGreenY(int value) override;
    void setBlueX(int value) override;
    void setBlueY(int value) override;
    void setWhiteX(int value) override;
    void setWhiteY(int value) override;
    unsigned getColorXYMin() override;
    unsigned getColorXYMax() override;
    bool getXYValues(std::vector<int>& values, std::wstring name) override;
    unsigned getColorTemperature() override;
    void setColorTemperature(unsigned kelvin) override;
    unsigned getColorTemperatureMin() override;
    unsigned getColorTemperatureMax() override;
    /// Two requests, the minimum first; when the second fails the minimum is already set.
    void getColorTemperatureRange(unsigned& min, unsigned& max) override;
    unsigned getColorEnable() override;
    void setColorEnable(unsigned enable) override;
    bool recalcColorXY() override;
    bool recalcColorSat() override;
    Gamut getGamut(std::wstring name) override;
    void setGamut(std::wstring name, Gamut gamut) override;
    void overwriteMaxDrives(Gamut gamut) override;
    /// The one list of this adapter, replaced by each successful call and kept by a failed one.
    const std::vector<TestPatternItem>& getColorAdjustmentList() override;
    std::vector<ColorAdjustmentType> getColorAdjustmentTypes() override;

    /// Enters each colour key that is missing; keys already there are left alone.
    static void registerColorInterfaceTypes();

private:
    int readInt(const char* operation);
    unsigned readUnsigned(const char* operation);
    void sendInt(const char* operation, int value);
    bool readList(const char* operation, const Json::Value& params, std::vector<int>& values, std::size_t expected);

    std::unique_ptr<Jaydev::JsonConnection> m_connection;
};

/// "Gamut": an object of the twelve reals "rx", "ry", "rz", "gx", ... "wz" (red, green, blue and
/// white point, x, y, z each). Reading needs all twelve, each a number or a boolean, else
/// "JSON value is not a Gamut"; null reads as no gamut and a null gamut writes null.
class JAYDEV_EXPORT JTypeGamut : public Jaydev::JType {
public:
    static constexpr const char* refusal() { return "JSON value is not a Gamut"; }
    Json::Value toJson(const void* value, const Jaydev::JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};
