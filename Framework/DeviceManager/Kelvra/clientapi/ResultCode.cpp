/*
 * Turns numeric result codes into readable texts through one process-wide table, and gives code
 * objects comparison and conversion to Qt types. The table is built from the constant rows on
 * first use, which also registers both classes with Qt's meta-type system; later registrations add
 * or replace texts under a mutex. CResultCode carries its own text pointer and does not consult
 * the table, while CGlobalResultCode answers message() from the table by code. Texts are kept as
 * bare pointers throughout, so whatever is passed in must outlive its users; string literals do.
 */
#include "ResultCode.h"

namespace LibKelvra {

namespace {

// Stands in for a text that is not known: lookupResultCode returns it for a code without an entry,
// and CResultCode holds it after default construction or assign(int). Callers of these get a
// printable string instead of null.
const char* const kUndefined = "Undefined";

// The text pointer goes into the table as it is, without a copy. Rows made of literals need no
// run-time construction, so a static object in another source file can trigger the table build
// before this file's own dynamic initialisation.
struct ResultCodeRow {
    int code;
    const char* text;
};

// The protocol's codes 0 to 10, then the projector's.
const ResultCodeRow kRows[] = {
    {0, "Success"},
    {1, "No response was received"},
    {2, "The command requested is an invalid command"},
    {3, "The command requested is not implemented yet."},
    {4, "The command requested is not supported."},
    {5, "The version of the protocol is mismatched"},
    {6, "The length fields in the message are inconsistent."},
    {7, "The CRC in the message was invalid."},
    {8, "The system is not ready to handle this command."},
    {9, "The users permission level is not high enough to perform the action."},
    {10, "The user canceled the operation."},
    {100, "A general failure has occured."},
    {101, "The command has timed out."},
    {120, "Login details provided are invalid."},
    {130, "A parameter in a command is invalid."},
    {140, "Already exists."},
    {141, "Does not exist."},
    {142, "Specified file cannot be changed"},
    {150, "The system was not able to delete the specified object"},
    {151, "The system was not able to delete the specified object because its part of a playlist."},
    {160, "Operation is already in progress."},
    {161, "Operation specified is not permitted at this time."},
    {162, "No content drive is available to perform the action."},
    {170, "Status item was not found."},
    {171, "Status category was not found"},
    {172, "A device or section is currently offline."},
    {173, "The filename provided has invalid characters."},
    {174, "The specified IP addresses overlap with each other"},
    {175, "The specified IP addresses are invalid"},
    {176, "The action is in a busy state."},
    {177, "The current.pkg upgrade package cannot be deleted."},
    {178, "File size exceeds limits."},
    {182, "Content is already playing."},
    {183, "General playback error."},
    {184, "The system is currently unmarried."},
    {185, "Content is not playing."},
    {186, "Intermission is not playing."},
    {188, "The offset specified for playback was longer than the content"},
    {200, "Specified upgrade package was not found"},
    {201, "Specified upgrade package did not have a manifest"},
    {202, "Specified upgrade package could not be unziped"},
    {203, "Upgrade already in progress"},
    {204, "Upgrade failed"},
    {205, "The currently installed version does not match the upgrade package requirements"},
    {206, "The projector is currently busy playing and upgrading is not recommended at this time"},
    {207, "Atleast one of the files in the upgrade package failed the hash validation"},
    {208, "Specified IP addresses are internal reserved subnets"},
    {209, "Light source cannot be turned on because DMD's are over temperature."},
    {210, "Operation can't be completed because content is playing."},
    {211, "Light source cannot be turned on because of DMD error."},
    {212, "Light source cannot be turned on because of ustrel link error"},
    {213, "Low Disk Space"},
    {214, "Specified IP addresses have overlap"},
    {215, "Service door is open"},
    {216, "Upgrade package is not for this version"},
    {217, "Issue posting file"},
    {298, "There was a problem downloading a package"},
    {299, "There was an error starting the download of a file"},
    {300, "There was a problem uploading a package"},
    {301, "There was an error starting upload of a file"},
    {302, "A connection failure occurred"},
    {310, "There was a problem mounting a drive or nas."},
    {330, "There was missing information from the Device in the call."},
    {331, "The Device user access level is too low."},
    {332, "There was a failure in sending the Device the command."},
    {333, "The file uploaded has a signature for a different device."},
    {334, "SM time adjust request failed."},
    {335, "An attempt to roll back lamp hours has taken place"},
    {336, "The specified lamp was not found"},
    {337, "A content scan is still taking place."},
    {338, "Content was not found"},
    {339, "Playlist was not found"},
    {340, "Kdm was not found"},
    {341, "Ingest item was not found"},
    {342, "Kdm cound not be ingested"},
    {343, "Access is denied for the specified operation."},
    {344, "Validation of a Kdm failed"},
    {345, "Remote device was not found"},
    {346, "Login to remote device failed"},
    {347, "Connection remote device failed"},
    {348, "Invalid file"},
    {349, "Invalid hostname"},
    {350, "Content currently loaded"},
    {351, "Ingest scan was cancelled"},
    {352, "Too many ingest items"},
    {353, "Currently Ingesting content"},
    {354, "Missing Hash"},
    {355, "Missing Assets"},
    {356, "Intermission playlist was not found"},
    {357, "Intermission playlist was empty"},
    {358, "Intermission playlist is missing assets"},
    {359, "Intermission cue does not specify a playlist"},
    {360, "Intermission is missing keys"},
    {361, "Invalid signature"},
    {363, "Rental mode tampering detected"},
    {366, "Decommission is older than the current commission and cannot be used"},
    {370, "Playlist is missing an id."},
    {371, "There was a general error saving the playlist."},
    {380, "Orphaned content assets scan is currently running."},
    {381, "Orphaned content assets scan is not running."},
    {382, "Last orphaned content assets scan cancelled."},
    {383, "No orphaned content assets scan has been run."},
    {384, "Orphaned content assets scan completed with errors."},
    {385, "Orphaned assets clean is not running."},
    {386, "Orphaned assets clean is currently running."},
    {387, "Orphaned assets clean has been run. Re-scan for orphaned assets and call clean again."},
    {498, "Content is currently loaded and operation is not permitted."},
    {499, "Content is currently unloaded."},
    {500, "The specified content ID does not exist."},
    {501, "No keys were found for the specified content."},
    {502, "A SM playok request has failed."},
    {503, "There is a general issue with the CPL file."},
    {504, "The SM has failed a CPL validation."},
    {505, "The SM has failed a KDM validation."},
    {506, "There is a general content issue."},
    {507, "There was a SM fatal issue"},
    {508, "There was a general SM issue."},
    {509, "Validation failed on load."},
    {510, "The SM has reported a prep suite failure."},
    {511, "Assets are missing from the selected content."},
    {512, "KDM is missing for the encrypted content."},
    {513, "Asset hash failure has occurred on the content."},
    {514, "Subtitle prep failure has occurred."},
    {516, "SM is currently offline."},
    {517, "TDL validation error."},
    {518, "KDM has expired for the selected content."},
    {519, "KDM is not yet valid."},
    {520, "Playback will extend beyound the 6 hour window."},
    {521, "Remote slave projectors are offline"},
    {522, "Remote slave projector failed to load the content."},
    {523, "Content is missing the necessary keys to play."},
    {524, "Load timedout"},
    {525, "Playlist is empty"},
    {526, "Media player process is offline"},
    {530, "RealD 3D config file loading failure."},
    {531, "Dolby Color Correction config file loading failure."},
    {532, "Slave serial interface failure."},
    {533, "Factory defaults failed"},
    {600, "Playback has had a buffer underrun error."},
    {601, "Playback has had a failure playing the composition."},
    {602, "Connecting to the Atmos control IP failed"},
    {603, "Connecting to the Atmos secure IP failed"},
    {671, "LBM drive strength is lower than limit"},
    {672, "LBM xml is invalid"},
    {673, "LBM color sensor gain too low"},
    {674, "LBM color sensor gain too low"},
    {675, "LBM color sensor send time period too short"},
    {676, "No laser module is available"},
    {677, "Laser module is not enabled"},
    {678, "Laser module is not connected"},
    {679, "LBM no-go state, need to check LBM health status."},
    {680, "Laser module is in no-go state because of interlock"},
    {681, "Laser module is in no-go state because of bus device"},
    {682, "Laser module is in no-go state because of ambient"},
    {683, "Laser module is in no-go state because of fans"},
    {684, "Laser module is in no-go state because of chiller"},
    {685, "Laser module is in no-go state because of red laser"},
    {686, "Laser module is in no-go state because of green laser"},
    {687, "Laser module is in no-go state because of blue laser"},
    {688, "Laser module is in no-go state because of file system"},
    {689, "Laser module is in no-go state because of power up failure"},
    {700, "Trovix not on line so Lasers are not able to turn on."},
    {701, "No lamp was installed when trying to strike lamp."},
    {702, "SM Transmit Error"},
    {703, "SM Request Failed"},
    {704, "SM Unknown Error"},
    {705, "SM Not Used Error"},
    {714, "SM Message Pending Error"},
    {715, "The light engine is in fail condition and cannot start the light source."},
    {716, "Lamp is currently turned on, which is not allowed for this operation."},
    {717, "Lamp ballast is offline"},
    {718, "Environment Board is offline"},
    {719, "An interlock fault is blocking the operation."},
    {720, "The ballast is reporting a temperature fault."},
    {721, "The ballast fan is reporting an error."},
    {722, "Light source suppressed due to ambient temperature"},
    {723, "Light source suppressed due to firealarm"},
    {801, "A null pointer was passed into the function."},
    {900, "Automation failed to execute the macro"},
    {901, "Validation failed on automation item"},
    {902, "Cannot delete library as it is in use by a device"},
    {903, "Automation device is disabled within the configuration"},
    {904, "Automation device is offline"},
    {905, "Automation device returned a invlaid response"},
    {906, "Name given to the item (library, device, script, macro, cue/Trigger or variable) is invalid"},
    {907, "Name given to the item exists"},
    {908, "Format of the automation item is invalid"},
    {909, "Delete request has been made on a non-deletable item"},
    {910, "Configured automation device port is invalid"},
    {911, "Configured automation device Keep Alive timeout is invalid"},
    {912, "Configured automation device Connection Timeout is invalid"},
    {1000, "No network adapters were found"},
    {1100, "EDR Calibration failed"},
    {1200, "No CPL Errors"},
    {1201, "The CPL is not well formatted"},
    {1202, "The CPL failed integrity validation"},
    {1203, "The CPL failed signature validation"},
    {1204, "The CPL failed schema validation"},
    {1205, "The CPL failed certificate validation"},
    {1206, "The CPL failed log validation"},
    {1207, "The CPL error is unspecified"},
    {1300, "No KDM Errors"},
    {1301, "The KDM is not well formatted"},
    {1302, "The KDM failed intergrity validation"},
    {1303, "The KDM failed signature validation"},
    {1304, "The KDM faied schema validation"},
    {1305, "The KDM failed certificate validation"},
    {1306, "The KDM failed other validation"},
    {1307, "The KDM failed log validation"},
    {1308, "The KDM has expired"},
    {1309, "The KDM structure ID is incorrect"},
    {1310, "The KDM failed validation"},
    {1311, "The KDM error is unspecified"},
    {1400, "No Play OK Errors"},
    {1401, "The CPL is not yet validated"},
    {1402, "There was a CPL validation error"},
    {1403, "The KDM is not yet validated"},
    {1404, "Play back is not allowed"},
    {1405, "TDL validation error"},
    {1406, "Unable to contact the projector"},
    {1407, "Missing Key(s)"},
    {1408, "There was a CPL to KDM cross check error"},
    {1409, "There was a log Play OK error"},
    {1410, "Play OK is not allowed in the current state"},
    {1411, "The RSPB is not in the TDL"},
    {1412, "Asset hash error"},
    {1413, "Asset missing"},
    {1414, "The key type is inconsistent"},
    {1415, "The projector type is inconsistent"},
    {1416, "The marriage state is unknown"},
    {1417, "The KDM has expired"},
    {1418, "The PlayOK error is unspecified"},
    {1500, "No Prep Suite errors"},
    {1501, "The CPL is not allowed to play"},
    {1502, "The Keys have expired"},
    {1503, "There was a TDL validation error"},
    {1504, "The projector was disconnected"},
    {1505, "The keys are not yet valid"},
    {1506, "There was a set link to SM error"},
    {1507, "The keys extend beyond 6 hours"},
    {1508, "The load content keys error"},
    {1509, "Purge suite logging failed"},
    {1510, "The command is not allowed to run right now"},
    {1511, "There was an asset hash error"},
    {1512, "There was a missing asset hash"},
    {1513, "An unexpected error occured"},
    {1514, "RSPB log upload error occurred"},
    {1515, "There was an error setting forensic marking to the SM"},
    {1516, "Error doing a CPL to KDM cross check"},
    {1517, "Error the CPL is not found"},
    {1518, "The PrepSuite error is unspecified"},
    {1600, "No Marriage errors"},
    {1601, "Marriage is not allowed while playing content"},
    {1602, "Marriage failed to complete successfully"},
    {1603, "Marriage failed authentication"},
    {1604, "The Marriage error is unspecified"},
    {1700, "No Pruge Suite errors"},
    {1701, "There was a purge packages error"},
    {1702, "There was a clear LE key error"},
    {1703, "The PurgeSuite error is unspecified"},
    {1800, "No Los Database errors"},
    {1801, "Backup is for different projector"},
    {1802, "Los Data is too old to restore"},
    {1803, "Backup Los data is tampered"},
    {1804, "Backup Los data is missing from database"},
};

// Runs once, as the initialiser of the static in resultCodeTable, and hands over a heap map that
// is not deleted. Nothing called from here may use resultCodeTable, directly or through
// registerResultCode or lookupResultCode: that would re-enter the static's initialisation while it
// is still running.
std::map<std::int16_t, const char*>* buildTable() {
    auto* table = new std::map<std::int16_t, const char*>();
    // Assigning through operator[] means that of two rows with one code, the later would win. The
    // highest code in the rows is 1804, so the narrowing to 16 bits changes none of them; a row
    // with 40000 would be stored under -25536, the same key lookupResultCode computes for 40000.
    for (const ResultCodeRow& row : kRows)
        (*table)[static_cast<std::int16_t>(row.code)] = row.text;
    // The registrations ride on the table's first use. The CResultCode members in this file do not
    // touch the table, so working with plain CResultCode objects alone does not bring them about.
    qRegisterMetaType<CResultCode>("LibKelvra::CResultCode");
    qRegisterMetaType<CGlobalResultCode>("LibKelvra::CGlobalResultCode");
    // With the converters in place, a QVariant holding one of these objects can be converted to an
    // int or a QString. The int comes from toInt, not code(), so a negative code keeps its sign.
    QMetaType::registerConverter<CResultCode, int>([](const CResultCode& r) { return r.toInt(); });
    QMetaType::registerConverter<CResultCode, QString>([](const CResultCode& r) { return r.toString(); });
    QMetaType::registerConverter<CGlobalResultCode, int>([](const CGlobalResultCode& r) { return r.toInt(); });
    QMetaType::registerConverter<CGlobalResultCode, QString>([](const CGlobalResultCode& r) { return r.toString(); });
    return table;
}

}  // namespace

// Guards the contents of the table for both reading and writing. Being a function-local static, it
// exists as soon as a static object elsewhere needs it. The mutex is not recursive: code holding
// it must not call registerResultCode, lookupResultCode or CGlobalResultCode::message, which lock
// it themselves.
std::mutex& resultCodeTableLock() {
    static std::mutex lock;
    return lock;
}

// The language makes concurrent first calls wait until buildTable has finished, so the build needs
// no lock of its own. That covers creation only: whoever uses the returned reference must hold
// resultCodeTableLock while reading or changing the map.
std::map<std::int16_t, const char*>& resultCodeTable() {
    // Lives until the process ends: static result codes may read it during their destruction.
    static std::map<std::int16_t, const char*>* table = buildTable();
    return *table;
}

// Adds a text or replaces the one already there, built-in rows included, for all later lookups in
// the process. A null text is ignored and leaves an existing entry in place. The pointer is
// stored, not the characters, so the text must stay valid for as long as lookups can happen.
void registerResultCode(int code, const char* text) {
    if (!text)
        return;
    // Fetched before locking, so that a first call does the one-time build and the Qt
    // registrations without holding the mutex.
    auto& table = resultCodeTable();
    std::lock_guard<std::mutex> locker(resultCodeTableLock());
    // The key is the low 16 bits read as signed, so codes that differ by a multiple of 65536 share
    // an entry: 65541 lands on 5, and 65535 and -1 both land on -1. lookupResultCode must narrow
    // in the same way or it would miss entries stored here.
    table[static_cast<std::int16_t>(static_cast<std::uint16_t>(code))] = text;
}

// Accepts any int and gives "Undefined" for a code without an entry. The returned pointer is used
// after the lock is released; a later registration swaps the pointer in the map but does not touch
// the characters the caller already has.
const char* lookupResultCode(int code) {
    auto& table = resultCodeTable();
    std::lock_guard<std::mutex> locker(resultCodeTableLock());
    // Uses find because operator[] would insert a null text for an unknown code, and the next
    // lookup would then return null instead of "Undefined".
    const auto it = table.find(static_cast<std::int16_t>(static_cast<std::uint16_t>(code)));
    return it == table.end() ? kUndefined : it->second;
}

CResultCode::CResultCode() : m_message(kUndefined) {}
// Keeps the caller's pointer, so the text must outlive this object and its copies. Null is
// accepted and shows up later as a null message() and a null QString.
CResultCode::CResultCode(int code, const char* text) : m_code(toCode(code)), m_message(text) {}
CResultCode::~CResultCode() = default;

// The unsigned 16-bit view of the code: a stored -1 reads as 65535 here, while toInt gives -1.
// Mixing the two in comparisons goes wrong for negative codes.
std::uint16_t CResultCode::code() const {
    return static_cast<std::uint16_t>(m_code);
}

// Cannot fail, so ok is set to true whenever it is given; a null ok is allowed.
int CResultCode::toInt(bool* ok) const {
    if (ok)
        *ok = true;
    return m_code;
}

std::uint16_t CResultCode::codeValue() const {
    return code();
}

// Resets the text so that the old one does not stay attached to the new code. The table is not
// asked: after assign(5) the text is "Undefined", where CGlobalResultCode::assign(5) finds "The
// version of the protocol is mismatched".
CResultCode& CResultCode::assign(int code) {
    m_code = toCode(code);
    m_message = kUndefined;
    return *this;
}

// Copies the stored text pointer rather than calling other.message(), so for a CGlobalResultCode
// source it takes the text that object last stored, not the table's current one.
CResultCode& CResultCode::assign(const CResultCode& other) {
    m_code = other.m_code;
    m_message = other.m_message;
    return *this;
}

// Equality and order depend on the code alone; two objects with the same code and different texts
// are equal.
bool CResultCode::operator==(const CResultCode& other) const {
    return m_code == other.m_code;
}
// The int overloads pass their argument through toCode, as the constructor does, so that both
// sides have had the same conversion.
bool CResultCode::operator==(int code) const {
    return m_code == toCode(code);
}
bool CResultCode::operator!=(const CResultCode& other) const {
    return m_code != other.m_code;
}
bool CResultCode::operator!=(int code) const {
    return m_code != toCode(code);
}
// Order is the numeric order of the stored codes and says nothing about severity. Each of the
// twelve operators compares m_code itself, so a change to the comparison rule has to be made in
// all of them.
bool CResultCode::operator>(const CResultCode& other) const {
    return m_code > other.m_code;
}
bool CResultCode::operator>(int code) const {
    return m_code > toCode(code);
}
bool CResultCode::operator>=(const CResultCode& other) const {
    return m_code >= other.m_code;
}
bool CResultCode::operator>=(int code) const {
    return m_code >= toCode(code);
}
bool CResultCode::operator<(const CResultCode& other) const {
    return m_code < other.m_code;
}
bool CResultCode::operator<(int code) const {
    return m_code < toCode(code);
}
bool CResultCode::operator<=(const CResultCode& other) const {
    return m_code <= other.m_code;
}
bool CResultCode::operator<=(int code) const {
    return m_code <= toCode(code);
}

// The variant holds a plain int, so the text is lost and the receiver cannot get the object back
// from it.
QVariant CResultCode::toVariant() const {
    return QVariant(static_cast<int>(m_code));
}

// Decodes the text as UTF-8. The null check turns a missing text into a null QString, which
// differs from an empty one only under isNull().
QString CResultCode::toString() const {
    const char* text = message();
    return text ? QString::fromUtf8(text) : QString();
}

// The object does not own the characters, so the caller must not free them.
const char* CResultCode::message() const {
    return m_message;
}

// Does no lookup, so m_message starts as "Undefined"; message() still asks the table for the code.
CGlobalResultCode::CGlobalResultCode() : CResultCode() {}

// With registerCode set, the given text becomes the table's text for this code, seen by all other
// objects with it. Otherwise the text argument is discarded in favour of the table's: (5, "x",
// false) ends up with the built-in text for 5, while (5, "x", true) makes "x" the text for 5
// everywhere.
CGlobalResultCode::CGlobalResultCode(int code, const char* text, bool registerCode) : CResultCode(code, text) {
    if (registerCode)
        registerResultCode(code, text);
    else
        m_message = lookupResultCode(code);
}

CGlobalResultCode::~CGlobalResultCode() = default;

// Stores the table's text as of now, so m_message fits the new code for anyone copying that
// member.
CResultCode& CGlobalResultCode::assign(int code) {
    m_code = toCode(code);
    m_message = lookupResultCode(code);
    return *this;
}

// Takes over the code only; the other object's own text is dropped and the table's used. code()
// turns -1 into 65535, which lookupResultCode narrows back to the key -1, so the right entry is
// found.
CResultCode& CGlobalResultCode::assign(const CResultCode& other) {
    return assign(static_cast<int>(other.code()));
}

// Looks the code up on each call instead of returning m_message, so a text registered after this
// object was made is seen. Each call takes the table lock.
const char* CGlobalResultCode::message() const {
    return lookupResultCode(m_code);
}

// Unlike assign, this keeps the other object's text in m_message without a table lookup for this
// object. message() goes on answering from the table; the copied text reaches those who read
// m_message, such as CResultCode::assign when it copies from this object.
CGlobalResultCode& CGlobalResultCode::assignFrom(const CResultCode& other) {
    m_code = toCode(other.code());
    m_message = other.message();
    return *this;
}

}  // namespace LibKelvra
