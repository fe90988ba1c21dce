#include "Devices/Proxies.h"

MeshProxy::MeshProxy() = default;
MeshProxy::~MeshProxy() = default;

BlendProxy::BlendProxy() = default;
BlendProxy::~BlendProxy() = default;

BlackLevelProxy::BlackLevelProxy() = default;
BlackLevelProxy::~BlackLevelProxy() = default;

IGContentProxy::IGContentProxy() = default;
IGContentProxy::~IGContentProxy() = default;

ControlCurveProxy::ControlCurveProxy() = default;
ControlCurveProxy::~ControlCurveProxy() = default;
