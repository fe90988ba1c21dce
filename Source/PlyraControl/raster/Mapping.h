#pragma once

#include "Common/Point.h"
#include <string>

/// The pixel positions of a projector's image.
struct ChannelSpace {
    static const char* id() { return "ChannelSpace"; }
};

/// The screen surface's two-dimensional parameterisation, each coordinate 0 to 1.
struct ScreenUVSpace {
    static const char* id() { return "ScreenUVSpace"; }
};

/// A mapping from one coordinate space to another and back. Both directions answer 1.0 when the
/// point was mapped and 0.0 when it was not (the output is then left as it was).
template <class Source, class Destination>
class IMapping {
public:
    virtual ~IMapping() = default;
    virtual double mapSourceToDestination(const Point<double, 2>& source, Point<double, 2>& destination) const = 0;
    virtual double mapDestinationToSource(const Point<double, 2>& destination, Point<double, 2>& source) const = 0;
    virtual std::string sourceId() const { return Source::id(); }
    virtual std::string destinationId() const { return Destination::id(); }
};
