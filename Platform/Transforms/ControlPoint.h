#pragma once

#include "Transforms/TransformsConfig.h"

#include <cstdint>
#include <string>

namespace Halvane::Transforms {

/// A warp or intensity point: a current position (where the point lands) and an original
/// position (where it comes from in the unwarped input), both single precision, and an
/// identifier text. A point owned by a mesh, a radial-basis function or a curve reports
/// every change to its owner, which then re-solves lazily; copies are plain values.
class TRANSFORMS_API ControlPoint {
public:
    /// (0, 0, 0, 0) with an empty identifier.
    ControlPoint() noexcept;
    ControlPoint(float x, float y, float originalX, float originalY, std::wstring uid);
    /// Copies the values; the copy belongs to no owner.
    ControlPoint(const ControlPoint& other);
    /// Copies the values (identifier included); keeps this point's owner and tells it.
    ControlPoint& operator=(const ControlPoint& other);
    ~ControlPoint();

    float getX() const noexcept { return m_x; }
    float getY() const noexcept { return m_y; }
    void setX(float x);
    void setY(float y);
    /// x += dx, y += dy, in single precision.
    void movePoint(float dx, float dy);

    float getOriginalX() const noexcept { return m_ox; }
    float getOriginalY() const noexcept { return m_oy; }
    void setOriginalX(float originalX);
    void setOriginalY(float originalY);

    const std::wstring& getUID() const noexcept { return m_uid; }
    Point<float, 2> getPosition() const noexcept { return {m_x, m_y}; }
    Point<float, 2> getOriginalPosition() const noexcept { return {m_ox, m_oy}; }
    /// True when the current position is more than kPositionTolerance away from the
    /// original in x or in y.
    bool isMoved() const noexcept;

    /// The point as a compact JSON object, where it comes from and where it lands:
    /// {"input":{"x":originalX,"y":originalY},"output":{"x":x,"y":y}}, each coordinate the
    /// shortest text that reads back to the same float ("0", "10.5", "1e+06"); a coordinate
    /// that is not finite is written as null.
    std::string toJson() const;

    /// A new identifier, unique within the process: "seconds:counter", the calendar time in
    /// whole seconds and the process-wide point counter (see takePointUIDNumber).
    static std::wstring CreateUID();

private:
    friend class detail::PointOwnerAccess;

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_ox = 0.0f;
    float m_oy = 0.0f;
    std::wstring m_uid;
    detail::PointOwner* m_owner = nullptr;  // the owner's change counter and lock; not copied
};

/// The process-wide counter behind point identifiers: answers its present value and
/// increments it, atomically. Starts at 0 when the library is loaded. Every creator of point
/// identifiers in the process draws from it, so that identifiers never repeat.
TRANSFORMS_API std::uint32_t takePointUIDNumber() noexcept;

/// The identifier text of `seconds` and `number`: "seconds:number" in plain decimal.
TRANSFORMS_API std::wstring formatPointUID(std::int64_t seconds, std::uint32_t number);

}  // namespace Halvane::Transforms
