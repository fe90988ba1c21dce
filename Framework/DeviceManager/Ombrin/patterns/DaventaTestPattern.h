#pragma once

#include "DeviceManager/Ombrin/patterns/OmbrinTestPattern.h"
#include <map>
#include <memory>
#include <mutex>
#include <string>

/// The test-pattern interface of the OEM-built projectors: the projector numbers its internal
/// patterns its own way, so each pattern of its list is filed under the framework's index of
/// its name ("White" is 3, any unknown name 200) and its number is mapped both ways; sprites
/// are limited to boxes of 201 pixels.
///
/// Thread rule: as the family's; the number map has a lock of its own, so conversions may run
/// on any thread while the list is read.
class DaventaTestPattern : public OmbrinTestPattern {
public:
    /// Not mapped: the index or number the conversions answer for what the list does not hold.
    static constexpr int kUnmapped = 200;
    /// The largest box side the projector's sprite engine takes.
    static constexpr int kMaxBoxSize = 201;

    DaventaTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                       std::shared_ptr<OmbrinSpriteProcessor> sprites);
    DaventaTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~DaventaTestPattern() override;

    /// 201 for any box count and flag.
    static int getDaventaBoxSizeRepeat(int boxDefinitions, bool verticalRepeat);
    /// 201 / the largest box width (and, without `verticalRepeat`, height); infinity without boxes.
    static double getScaleRatio(const Ombrin::BoxMap& boxes, bool verticalRepeat);

protected:
    /// Files the pattern under the index of its name; a later pattern of the same index
    /// replaces the earlier number.
    void addTestPattern(int number, const std::wstring& name) override;
    /// The smallest index mapped to `number`, else 200.
    int toHalvaneTestPatternNumber(int number) override;
    /// The number mapped to `index`, else 200.
    int toNativeTestPatternNumber(int index) override;

private:
    static int halvaneIndexFromName(const std::wstring& name);

    mutable std::mutex m_numbersMutex;  // guards m_numbers
    std::map<int, int> m_numbers;       // internal index -> the projector's number
};
