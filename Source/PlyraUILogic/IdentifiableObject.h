#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraControl/blend/PointUIDCreator.h"

#include <string>

/// An object with a fixed, never empty identity. Copying makes a new object, so a copy gets a
/// new UID; assigning takes the other object's UID.
class PLYRAUILOGIC_EXPORT IdentifiableObject {
public:
    /// An empty `uid` raises PlyraException (InvalidArgument) "UID cannot be empty".
    explicit IdentifiableObject(const std::wstring& uid = PointUIDCreator::CreateUID());
    IdentifiableObject(const IdentifiableObject& other);
    IdentifiableObject& operator=(const IdentifiableObject& other);
    virtual ~IdentifiableObject();

    const std::wstring& getUID() const { return m_uid; }

private:
    std::wstring m_uid;
};
