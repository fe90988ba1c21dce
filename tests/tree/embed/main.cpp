// Uses the screen library the way a program of another project would: through its headers.
#include "PlyraScreen/FlatScreen.h"

#include <cstdio>

int main() {
    const PlyraScreen::FlatScreen screen(2.0, 2.0);
    const Point<double, 2> uv = screen.mapInto2D(Point<double, 3>(0.5, 0.0, 0.5), false);
    std::printf("%.2f %.2f\n", uv.x, uv.y);
    return uv.x == 0.75 && uv.y == 0.25 ? 0 : 1;
}
