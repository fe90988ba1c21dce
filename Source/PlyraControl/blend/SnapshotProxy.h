#pragma once

#include "Devices/Proxies.h"
#include "Devices/Images.h"
#include "Common/Numbers.h"
#include <memory>
#include <string>

/// A blend proxy that holds a snapshot of an object (a mask, a brightness map): its own copy,
/// the copy's XML text as the document writes it, and the copy's image. Later edits of the
/// object do not reach it; the image, which may refer to the copy, goes first.
template <typename Snapshot>
class SnapshotProxy : public BlendProxy {
public:
    GrayscaleImage* getImage() const override { return m_image.get(); }
    const std::wstring& getName() const override { return m_name; }
    std::wstring getXml() const override { return m_xmlText; }
    const Snapshot& getSnapshot() const { return *m_snapshot; }

protected:
    /// Takes the copy over; `makeImage` makes its image from it.
    template <typename MakeImage>
    SnapshotProxy(std::wstring name, std::unique_ptr<Snapshot> snapshot, MakeImage makeImage)
        : m_name(std::move(name)), m_snapshot(std::move(snapshot)) {
        Common::CWStringStream xml;
        m_snapshot->toXml(xml, 0, L"0", false);
        m_xmlText = xml.str();
        m_image = makeImage(*m_snapshot);
    }

private:
    std::wstring m_name;
    std::wstring m_xmlText;
    std::unique_ptr<Snapshot> m_snapshot;
    std::unique_ptr<GrayscaleImage> m_image;
};
