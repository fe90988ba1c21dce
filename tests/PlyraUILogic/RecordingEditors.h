/*
 * Supplies fake editors that turn the calls a command makes into lines of text, and the describe
 * overloads that format the arguments. Each fake derives from its editor interface and from Named,
 * which holds the log and the name put before each entry, as in "mask.invertMask()". Most also
 * keep a little state, such as points or intensities, from which commands read old values and
 * tests check results. Reading and test setup are not logged. The log belongs to the test and must
 * outlive the fakes.
 */
#pragma once

#include "PlyraUILogic/IBrightnessGrid.h"
#include "PlyraUILogic/ICanvasScene.h"
#include "PlyraUILogic/IMaskGraphic.h"
#include "PlyraUILogic/IProjectorGraphic.h"
#include "PlyraUILogic/IProjectorWidget.h"
#include "PlyraUILogic/IWarpGraphic.h"
#include "PlyraControl/PlyraException.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

// Fake editors that write every call into one shared log, in the order they arrive, so that a
// test can read what a command step did and in which order. None of them has a window.
namespace UILogicTest {

using PointInfo = IProjectorGraphic::PointInfo_2Dim;
using Point2D = Point<double, 2>;
using Point2I = Point<int, 2>;

// Converts character by character, which is enough for the plain ASCII UIDs of the tests but does
// not encode others as UTF-8.
inline std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The text starts as "{", so a length above 1 means that something precedes the next UID and a
// comma is due.
inline std::string describe(const IProjectorGraphic::UIDSet& uids) {
    std::string text = "{";
    for (const auto& uid : uids)
        text += (text.size() > 1 ? "," : "") + narrow(uid);
    return text + "}";
}

// Writes each point as uid@position/source position/index/t, for example {p1@5:6/4:4/1/0.3}. A
// point without UID begins with the @, and the stream prints -1.0 as -1.
inline std::string describe(const IProjectorGraphic::PointInfoSet& points) {
    std::ostringstream text;
    text << "{";
    bool first = true;
    for (const PointInfo& p : points) {
        text << (first ? "" : ",") << narrow(p.uid) << "@" << p.position.x << ":" << p.position.y << "/"
             << p.sourcePosition.x << ":" << p.sourcePosition.y << "/" << p.index << "/" << p.t;
        first = false;
    }
    text << "}";
    return text.str();
}

// The plus separates UID and offset and is no sign: moving a by -1.5 and 2 reads {a+-1.5:2}.
inline std::string describe(const IProjectorGraphic::MoveSet& moves) {
    std::ostringstream text;
    text << "{";
    bool first = true;
    for (const auto& [uid, offset] : moves) {
        text << (first ? "" : ",") << narrow(uid) << "+" << offset.x << ":" << offset.y;
        first = false;
    }
    text << "}";
    return text.str();
}

// Gives for example {a=0.75,b=0.5}.
inline std::string describe(const IBrightnessGrid::IntensitySet& pairs) {
    std::ostringstream text;
    text << "{";
    bool first = true;
    for (const auto& [uid, value] : pairs) {
        text << (first ? "" : ",") << narrow(uid) << "=" << value;
        first = false;
    }
    text << "}";
    return text.str();
}

using CallLog = std::vector<std::string>;

// The name an object writes into the log when it is focused or passed to focusObject.
class Named {
public:
    Named(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

protected:
    // Puts the object's name before the call, which tells the entries of several fakes in one log
    // apart.
    void record(const std::string& call) { m_log.push_back(m_name + "." + call); }
    CallLog& m_log;

private:
    std::string m_name;
};

// Declared ahead because the focusObject methods below call it; the body is at the end.
inline std::string nameOf(IFocusObject* object);

class RecordingScene : public ICanvasScene, public Named {
public:
    // The starting mode is set without a log entry.
    explicit RecordingScene(CallLog& log, bool keystone = false) : Named(log, "scene"), keystone(keystone) {}
    bool getKeystoneMode() const override { return keystone; }
    // Logs the call even when the mode does not change, so a redundant switch still shows in a
    // test.
    void setKeystoneMode(bool on) override {
        record(std::string("setKeystoneMode(") + (on ? "true" : "false") + ")");
        keystone = on;
    }
    bool keystone;
};

// A point editor over a map of points by UID. New points get "new1", "new2" ... unless
// `answerNoUid` is set, in which case the editor adds nothing and answers no UID.
class RecordingGraphic : public IProjectorGraphic, public Named {
public:
    // The scene is held as a plain pointer and not owned, so it has to outlive the editor.
    RecordingGraphic(CallLog& log, ICanvasScene* scene, std::string name = "graphic")
        : Named(log, std::move(name)), scene(scene) {}

    void focusObject(IFocusObject* object) override { record("focusObject(" + nameOf(object) + ")"); }
    // Logs first, then throws if asked to, so a failed edit shows in the log but changes no point.
    // A point that brings a UID replaces a stored one with the same UID. The restorePositions flag
    // is logged and otherwise ignored: t becomes placedT either way. The answer holds the UIDs the
    // points ended up with.
    UIDSet addControlPoints(const PointInfoSet& added, bool restorePositions) override {
        record("addControlPoints(" + describe(added) + "," + (restorePositions ? "true" : "false") + ")");
        if (throwOnEdit)
            PLYRA_THROW(PlyraException::GeneralError, L"The editor failed");
        UIDSet uids;
        if (answerNoUid)
            return uids;
        // Takes a copy of each point, since UID and t change here and the caller's set is const.
        for (PointInfo p : added) {
            // The counter never goes back, so a point added without UID after new1 was deleted
            // becomes new2.
            if (p.uid.empty())
                p.uid = L"new" + std::to_wstring(++m_created);
            p.t = placedT;  // what the editor makes of a point it places itself
            points.insert_or_assign(p.uid, p);
            uids.insert(p.uid);
        }
        return uids;
    }
    void deleteControlPoints(const UIDSet& uids) override {
        record("deleteControlPoints(" + describe(uids) + ")");
        if (throwOnEdit)
            PLYRA_THROW(PlyraException::GeneralError, L"The editor failed");
        // Erasing a UID that is not there does nothing, so a repeated delete passes without an
        // error.
        for (const auto& uid : uids)
            points.erase(uid);
    }
    void moveControlPoints(const MoveSet& moves) override {
        record("moveControlPoints(" + describe(moves) + ")");
        if (throwOnEdit)
            PLYRA_THROW(PlyraException::GeneralError, L"The editor failed");
        // Offsets add up when a UID occurs twice, and unknown UIDs are skipped.
        for (const auto& [uid, offset] : moves) {
            auto found = points.find(uid);
            if (found != points.end())
                found->second.position += offset;
        }
    }
    // Returns a copy of the point as it is now and throws for an unknown UID.
    PointInfo getPointInformation(const std::wstring& uid) const override {
        const auto found = points.find(uid);
        if (found == points.end())
            PLYRA_THROW(PlyraException::GeneralError, L"A point with a matching UID could not be found");
        return found->second;
    }
    ICanvasScene* getCanvasScene() override { return scene; }

    // Places a point for a test's setup: nothing is logged and the point keeps its own t.
    void put(const PointInfo& p) { points.insert_or_assign(p.uid, p); }

    ICanvasScene* scene;
    std::map<std::wstring, PointInfo> points;
    bool answerNoUid = false;
    bool throwOnEdit = false;
    // Differs from the -1 that tests give a point without placement, so a description learned from
    // the editor can be told from the one sent.
    double placedT = 0.5;

private:
    int m_created = 0;
};

class RecordingBrightnessGrid : public IBrightnessGrid, public Named {
public:
    explicit RecordingBrightnessGrid(CallLog& log) : Named(log, "grid") {}
    void focusObject(IFocusObject* object) override { record("focusObject(" + nameOf(object) + ")"); }
    // Sets the listed UIDs and leaves the others alone; an unknown UID is added.
    void changePointIntensities(const IntensitySet& pairs) override {
        record("changePointIntensities(" + describe(pairs) + ")");
        for (const auto& [uid, value] : pairs)
            intensities[uid] = value;
    }
    // The intensity travels in the t field. Position and index are fixed filler values, the same
    // for every UID.
    IProjectorGraphic::PointInfo_2Dim getPointInformation(const std::wstring& uid) const override {
        const auto found = intensities.find(uid);
        if (found == intensities.end())
            PLYRA_THROW(PlyraException::GeneralError, L"A point with a matching UID could not be found");
        return PointInfo(1.0, 2.0, 1.0, 2.0, -1, found->second, uid);
    }
    std::map<std::wstring, double> intensities;
};

class RecordingWarpGraphic : public IWarpGraphic, public Named {
public:
    explicit RecordingWarpGraphic(CallLog& log) : Named(log, "warp") {}
    void focusObject(IFocusObject* object) override { record("focusObject(" + nameOf(object) + ")"); }
    // Logs whether a map was passed, not which one.
    void setToFwdMap(bool resolutionChanged, IForwardMap* map) override {
        record(std::string("setToFwdMap(") + (resolutionChanged ? "true" : "false") + "," + (map ? "map" : "null") +
               ")");
    }
};

class RecordingMaskGraphic : public IMaskGraphic, public Named {
public:
    explicit RecordingMaskGraphic(CallLog& log) : Named(log, "mask") {}
    void focusObject(IFocusObject* object) override { record("focusObject(" + nameOf(object) + ")"); }
    // Two calls cancel out, so a test can see from the flag whether redo and undo both inverted.
    void invertMask() override {
        record("invertMask()");
        inverted = !inverted;
    }
    bool inverted = false;
};

class RecordingProjectorWidget : public IProjectorWidget, public Named {
public:
    explicit RecordingProjectorWidget(CallLog& log) : Named(log, "widget") {}
    void focusObject(IFocusObject* object) override { record("focusObject(" + nameOf(object) + ")"); }
    void setGlobalBrightness(double value) override {
        std::ostringstream text;
        text << "setGlobalBrightness(" << value << ")";
        record(text.str());
        brightness = value;
    }
    // Keeps no flip state, so a test can judge this call by the log alone.
    void flipConfiguration(bool vertical, bool horizontal, bool includeBlend) override {
        auto b = [](bool v) { return v ? "true" : "false"; };
        record(std::string("flipConfiguration(") + b(vertical) + "," + b(horizontal) + "," + b(includeBlend) + ")");
    }
    double brightness = 1.0;
};

// The cast goes sideways from the interface to Named, which works at run time because each fake
// derives from both. A null pointer is logged as "null" and an object that is no fake as
// "unknown".
inline std::string nameOf(IFocusObject* object) {
    if (!object)
        return "null";
    if (auto* named = dynamic_cast<Named*>(object))
        return named->name();
    return "unknown";
}

}  // namespace UILogicTest
