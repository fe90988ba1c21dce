#include "PlyraUILogic/IdentifiableObject.h"
#include "PlyraControl/PlyraException.h"

IdentifiableObject::IdentifiableObject(const std::wstring& uid) : m_uid(uid) {
    if (m_uid.empty())
        PLYRA_THROW(PlyraException::InvalidArgument, L"UID cannot be empty");
}

IdentifiableObject::IdentifiableObject(const IdentifiableObject&) : m_uid(PointUIDCreator::CreateUID()) {}

IdentifiableObject& IdentifiableObject::operator=(const IdentifiableObject& other) {
    m_uid = other.m_uid;
    return *this;
}

IdentifiableObject::~IdentifiableObject() = default;
