#pragma once

#include "PlyraControl/Export.h"
#include <string>

class PlyraProjector;

/// A projector paired with a display name, for programs built on the control library.
class PLYRACONTROL_EXPORT ProjectorCommunicatorInterface {
public:
    virtual PlyraProjector* getProjector() const = 0;
    virtual void setProjector(PlyraProjector* projector) = 0;
    virtual const std::wstring& getName() const = 0;
    virtual void setName(const std::wstring& name) = 0;

protected:
    ~ProjectorCommunicatorInterface() = default;  // not deleted through the interface
};

/// The record of one projector: the projector (borrowed), a name and a memory slot (0 to 15).
class PLYRACONTROL_EXPORT CProjectorCommunicator : public ProjectorCommunicatorInterface {
public:
    CProjectorCommunicator() = default;
    CProjectorCommunicator(const CProjectorCommunicator&) = default;
    CProjectorCommunicator& operator=(const CProjectorCommunicator&) = default;
    virtual ~CProjectorCommunicator();

    PlyraProjector* getProjector() const override { return m_projector; }
    void setProjector(PlyraProjector* projector) override { m_projector = projector; }
    const std::wstring& getName() const override { return m_name; }
    void setName(const std::wstring& name) override { m_name = name; }

    int getMemoryLocation() const { return m_memoryLocation; }
    /// Stores slots 0 to 15; any other value is ignored.
    void setMemoryLocation(int location);

private:
    PlyraProjector* m_projector = nullptr;
    std::wstring m_name;
    int m_memoryLocation = 0;
};
