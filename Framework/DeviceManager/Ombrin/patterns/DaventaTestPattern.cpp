/*
 * Translates between the projector's own test-pattern numbers and the framework's indexes, and
 * gives the box size limit and the scale for sprites. Adding a pattern finds its index by name and
 * records the number under it; both conversions then read that map, so they answer the unmapped
 * value until patterns are added.
 */
#include "DeviceManager/Ombrin/patterns/DaventaTestPattern.h"

#include <algorithm>

DaventaTestPattern::DaventaTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                       std::shared_ptr<OmbrinSpriteProcessor> sprites)
    : OmbrinTestPattern(device, std::move(interpreter), std::move(sprites)) {}

DaventaTestPattern::DaventaTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : OmbrinTestPattern(std::move(interpreter), constructionFlag) {}

DaventaTestPattern::~DaventaTestPattern() = default;

// The match is exact, including case and spaces: "Grid" gives 1, but "grid" gives 200.
int DaventaTestPattern::halvaneIndexFromName(const std::wstring& name) {
    static const std::map<std::wstring, int> indexes = {
        {L"Off", 0},        {L"Grid", 1},          {L"White", 3},          {L"Gray", 4},
        {L"Black", 5},      {L"Checker Board", 6}, {L"17 Point", 7},       {L"Edge Blend", 8},
        {L"Color Bars", 9}, {L"Square Grid", 15},  {L"Diagonal Grid", 16},
    };
    const auto found = indexes.find(name);
    return found == indexes.end() ? kUnmapped : found->second;
}

// For number 12 and "White" the map gets 3 -> 12, and the base class is given index 3 instead of
// 12. Unknown names all share index 200, so only the last one's number is kept.
void DaventaTestPattern::addTestPattern(int number, const std::wstring& name) {
    const int index = halvaneIndexFromName(name);
    {
        std::lock_guard<std::mutex> lock(m_numbersMutex);
        m_numbers[index] = number;
    }
    OmbrinTestPattern::addTestPattern(index, name);
}

int DaventaTestPattern::toHalvaneTestPatternNumber(int number) {
    std::lock_guard<std::mutex> lock(m_numbersMutex);
    // The map runs by index, so the first match is the smallest index.
    const auto found =
        std::find_if(m_numbers.begin(), m_numbers.end(),
                     [number](const std::pair<const int, int>& entry) { return entry.second == number; });
    return found == m_numbers.end() ? kUnmapped : found->first;
}

int DaventaTestPattern::toNativeTestPatternNumber(int index) {
    std::lock_guard<std::mutex> lock(m_numbersMutex);
    const auto found = m_numbers.find(index);
    return found == m_numbers.end() ? kUnmapped : found->second;
}

int DaventaTestPattern::getDaventaBoxSizeRepeat(int, bool) {
    return kMaxBoxSize;
}

// A largest side of 402 gives 0.5, while one of 100 gives 2.01, so small boxes are scaled up. The
// casts keep the division from being cut to a whole number.
double DaventaTestPattern::getScaleRatio(const Ombrin::BoxMap& boxes, bool verticalRepeat) {
    int largest = 0;
    for (const auto& entry : boxes) {
        const Ombrin::BoxToDraw& box = entry.first;
        largest = std::max(largest, verticalRepeat ? box.width : std::max(box.width, box.height));
    }
    return static_cast<double>(kMaxBoxSize) / static_cast<double>(largest);
}
