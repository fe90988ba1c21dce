#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/Version.h"
#include <log4cxx/logger.h>
#include <xercesc/dom/DOMNode.hpp>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Device;
class IAbstractListModel;
class IDeviceManager;
class PlyraProjector;
class WarpBackgroundImage;

namespace PlyraControl {
class Configuration;
}
namespace Halvane::DeviceFramework2::Communication {
class QXRClient;
}

/// The open configuration document: its projectors, its configuration with one set per
/// projector, and its warp background images. It reads and writes the ".plyrax" file, binds
/// the stored projectors to devices and answers lookups. It is used on the thread that owns
/// it; worker threads only read through getConfiguration(), whose pointer never changes.
class PLYRACONTROL_EXPORT PlyraManager {
public:
    /// Bits of the flags of load().
    enum LoadFlags : unsigned {
        RejectOlderThanSupported = 1,  ///< kind 8 for files older than 2.0
        RejectNewerThanCurrent = 2,    ///< kind 9 for files newer than 2.10
        SkipProjectors = 4,            ///< the Projector elements are not read
    };
    /// What a save takes as the local time of the save.
    using Clock = std::function<std::tm()>;

    static constexpr int kSmartUndershootMaxDefault = 400;
    /// "Plyra.PlyraControl.PlyraManager".
    static log4cxx::LoggerPtr log;

    /// An empty document: no projectors, an empty configuration, no images, no file name.
    PlyraManager();
    /// Destroys the projectors first, then the images, then lets go of the configuration.
    virtual ~PlyraManager();
    PlyraManager(const PlyraManager&) = delete;
    PlyraManager& operator=(const PlyraManager&) = delete;

    /// Reads a document file (the main window passes 3, the image export 0). Failures:
    /// PlyraException kind 7 when the file cannot be read, 8 or 9 outside the version window,
    /// HalvaneParseException for malformed content (the parser's and the readers' errors
    /// unchanged). Nothing is kept of a failed load.
    static std::unique_ptr<PlyraManager> load(const std::wstring& path, unsigned flags);
    /// Fills the configuration from its element.
    void loadConfiguration(const xercesc::DOMNode* node, bool predatesMapperMasks);
    /// Writes the document to `path` (UTF-8, CR LF line breaks) and records the path as the
    /// file name. The file is replaced in one step: on any failure (PlyraException kind 7) the
    /// previous file and the file name stay as they were.
    void save(const std::wstring& path, std::wstring lastModifier);
    /// Reads only the root's two modification attributes; true when both are there.
    static bool checkLastModifier(const std::wstring& path, std::wstring& lastModifier, std::wstring& lastModifiedTime);

    /// Resets the configuration to an empty one; projectors and images stay.
    void newConfiguration();

    /// Appends (taking ownership) unless this very object is in the list already.
    void addProjector(PlyraProjector* projector);
    void addProjector(std::unique_ptr<PlyraProjector> projector);
    /// A projector over the device with the process-wide device manager, appended.
    PlyraProjector* newProjector(Device* device);
    /// Destroys the projector when it is in the list; its set stays in the configuration.
    void removeProjector(PlyraProjector* projector);
    /// In the order they were added (on load: file order).
    std::vector<PlyraProjector*> getProjectors() const;
    std::vector<PlyraProjectorUID> getProjectorUIDs() const;
    PlyraProjector* getProjectorByUID(const PlyraProjectorUID& uid) const;
    /// The first projector whose device reports this address (ASCII letter case ignored).
    PlyraProjector* getProjectorByMac(const std::wstring& mac) const;
    int getNumberOfProjectors() const;

    /// Appends, taking ownership.
    void addWarpBackgroundImage(WarpBackgroundImage* image);
    void addWarpBackgroundImage(std::unique_ptr<WarpBackgroundImage> image);
    WarpBackgroundImage* getWarpBkgndImgByName(const std::wstring& name) const;
    std::vector<WarpBackgroundImage*> getWarpBackgroundImages() const;

    std::shared_ptr<PlyraControl::Configuration> getConfiguration() const { return m_configuration; }

    const std::wstring& getFilename() const { return m_filename; }
    /// Also gives the configuration the file name.
    void setFilename(const std::wstring& filename);
    std::wstring getFilenameNoPath() const { return filename(m_filename); }
    /// The text after the last "/" when there is one, else after the last "\\".
    static std::wstring filename(const std::wstring& path);
    /// The path with ".plyrax" appended unless it ends with it (letter case counts).
    static std::wstring makePlyraFilename(const std::wstring& path);

    void setQxrAddress(const std::wstring& address);
    /// Connects to the web scene service the configuration names (nothing when it names none):
    /// a new client, held by the document, connects with the certificate authority of
    /// PlyraControl::qxrCertificateAuthority; once connected, the web-service projectors of the
    /// projector plug-in are given the client and, the first time in the process, registered
    /// (registerQXRProjectors). A failed connection is logged ("Unable to establish connection
    /// to address " + the address) and registers nothing; the client stays with the document.
    void initializeQXRConnections();

    /// Has the device manager rebuild each projector's device from its stored description and
    /// binds the live ones. Projectors that get no live device are appended to `failed`; true
    /// when none was. The devices belong to the manager.
    bool connectToDevices(std::vector<PlyraProjector*>& failed, IDeviceManager* manager);
    /// Binds the device to the projector of `uid` and moves its set to the device's identifier;
    /// false (nothing changed) without such a projector or set, or when the device's native
    /// resolution differs from the projector's.
    bool replaceProjectorsDevice(const PlyraProjectorUID& uid, Device* device, IDeviceManager* manager);

    /// 40 % of the largest short side of the projectors; 400 without projectors.
    int getBlendUndershootHandlingMaximum() const;
    /// The memory slots every projector's device offers (optionally after the disabled slot).
    virtual std::shared_ptr<IAbstractListModel> createMemoryLocationModel(bool offerDisabledSlot);

    /// The clock of later saves (tests give a fixed time); the local time by default.
    void setClock(Clock clock);

    static const Halvane::Version& getFileFormatVersion();
    static const Halvane::Version& getMinimumSupportedFileFormatVersion();
    static const Halvane::Version& getFirstMapperMaskVersion();
    static const std::wstring& getPlyraFilenameExtension();

    /// The build text written into every file.
    static const char* const kBuildText;
    /// The namespace written as the root's xmlns.
    static const wchar_t* const kNamespace;

private:
    /// The document's bytes as save() writes them: UTF-8, CR LF line breaks.
    std::string documentBytes(const std::wstring& lastModifier) const;
    std::vector<std::unique_ptr<PlyraProjector>> m_projectors;
    std::shared_ptr<PlyraControl::Configuration> m_configuration;
    std::vector<std::unique_ptr<WarpBackgroundImage>> m_warpBackgroundImages;
    std::wstring m_filename;
    Clock m_clock;
    /// The web scene service's client, made by initializeQXRConnections; shared with the
    /// web-service projector type and its locator.
    std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient> m_qxrClient;
};
