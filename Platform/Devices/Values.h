#pragma once

#include "Devices/Export.h"
#include "Devices/PointOfView.h"
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// A (slot or number, name) pair of a device list: memory slots, test patterns, inputs.
using TestPatternItem = std::pair<int, std::wstring>;

/// One line segment of an evaluated warp; kind 1 or 2.
struct WarpLineSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int kind = 1;
};
using WarpLineSegmentList = std::vector<WarpLineSegment>;

/// One error a device reports.
struct ErrorStruct {
    int code = 0;
    std::wstring text;
};

/// The primaries and white point of a colour space, each as x, y, z.
struct PLATFORMDEVICES_EXPORT Gamut {
    struct P {
        double x = 0, y = 0, z = 0;
    };
    virtual ~Gamut();
    P red, green, blue, white;
};

/// One status value: its number, description, value text, group and state.
struct StatusItem {
    int index = 0;
    std::wstring desc, value;
    std::string group;
    int status = 0;
};

/// A group of status values. The items list, when there is one, belongs to whoever got the group.
struct StatusGroup {
    std::string group;
    std::wstring name;
    std::vector<StatusItem*>* items = nullptr;
    int status = 0;
};

struct StatusSystem {
    std::vector<StatusGroup*>* groups = nullptr;
};

/// The state of a device's self-check.
struct InterrogatorStatus {
    int state = 0, overall = 0, timeRemaining = 0;
};

/// Progress of a long device task (a firmware update): overall and task progress as value of
/// maximum, the time remaining, the task's name and a state. Implementations may override the
/// setters to hear of each change.
class PLATFORMDEVICES_EXPORT EventStatus {
public:
    EventStatus();
    virtual ~EventStatus();
    virtual void reserved();
    virtual void setOverallProgress(int value, int max);
    virtual void setTimeRemaining(int seconds);
    virtual void setTaskProgress(int value, int max);
    virtual void setTaskName(const std::wstring& name);
    virtual void setState(int state);

    int overallValue = 0, overallMax = 0;
    int timeRemaining = 0;
    int taskValue = 0, taskMax = 0;
    std::wstring taskName;
    int state = 0;
};

/// One entry of a lamp's history.
class PLATFORMDEVICES_EXPORT LampHistoryBean {
public:
    LampHistoryBean();
    virtual ~LampHistoryBean();
    virtual void setHours(int hours);
    virtual void setSerialNumber(const std::wstring& serial);
    virtual void setStrikes(int strikes);
    virtual void setInstallTime(const std::wstring& time);
    virtual void setType(const std::wstring& type);

    int hours = 0;
    std::wstring serialNumber;
    int strikes = 0;
    std::wstring installTime;
    std::wstring type;
    int failedRestrikes = 0, failedStrikes = 0, preInstalledHours = 0, unexpectedOffs = 0;
};

/// The properties of a menu item, 0 to 8.
enum MenuItemProp : int {
    MenuItemProp0 = 0,
    MenuItemProp1 = 1,
    MenuItemProp2 = 2,
    MenuItemProp3 = 3,
    MenuItemProp4 = 4,
    MenuItemProp5 = 5,
    MenuItemProp6 = 6,
    MenuItemProp7 = 7,
    MenuItemProp8 = 8
};

/// One item of a device menu: its code, its properties as text and its options (value, name).
struct PLATFORMDEVICES_EXPORT MenuItem {
    std::wstring code;
    std::map<MenuItemProp, std::wstring> props;
    std::list<std::pair<int, std::wstring>> options;
    /// The property read as a whole number; 0 when it is missing or not a number.
    int getInt(MenuItemProp prop) const;
};

struct Menu {
    std::wstring code, title, help;
    std::vector<MenuItem> items;
};
