/*
 * Exercises a grid warp whose nodes can be moved, through its mapping field, its row and column
 * curves, and its XML form. The tests set nodes directly, through curves or through whole-mesh
 * transforms, then read the result back through the forward field, so points, curves and field
 * must answer from the same state. Seeded random meshes and probe points make the checks
 * repeatable. Exact equality is demanded at nodes and for copies or stored text, while
 * interpolated values get small tolerances. The later tests cover the reader's errors and the
 * revision number that tells one state of a mesh from another.
 */
#include "Transforms/Mesh.h"
#include "Transforms/Testing/Fixtures.h"

#include "TestXml.h"

#include "Common/HalvaneException.h"
#include "Common/XmlText.h"
#include "DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace Halvane::Transforms;
using namespace Halvane::Transforms::Testing;
using TransformsTest::ParsedXml;
using TransformsTest::written;

namespace {

constexpr int W = 1920;
constexpr int H = 1200;

// Displaces each node by up to `amplitude` pixels on either axis. The seed alone selects the
// pattern, so calls with equal arguments give equal positions.
Mesh randomMesh(std::uint64_t seed, int rows, int cols, int width, int height, float amplitude) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::vector<NodeMove> moves;
    // Nodes are drawn row by row, and the braced initialiser evaluates left to right, so the x
    // move takes its random number before the y move. Changing the loop order gives other meshes
    // for the same seed.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            moves.push_back({r, c, unit(random) * amplitude, unit(random) * amplitude});
    return meshWithMoves(rows, cols, width, height, moves);
}

// The rectangle is independent of any mesh, so callers can also ask for points outside the domain.
std::vector<Point2F> probes(std::uint64_t seed, int count, float x0, float y0, float x1, float y1) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<float> ux(x0, x1), uy(y0, y1);
    std::vector<Point2F> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(ux(random), uy(random));
    return points;
}

// The control library's continuity pass: zero moves from the middle of each curve outward,
// the row curves first.
void continuityPass(Mesh& mesh) {
    // A zero move adds no displacement, but on a bordered mesh it still triggers the pinning of
    // the outer ring. Each node is visited twice, once through its row curve and once through its
    // column curve.
    for (bool horizontal : {true, false}) {
        std::vector<IControlCurve*> curves;
        if (horizontal)
            mesh.getHorizontalControlCurves(curves);
        else
            mesh.getVerticalControlCurves(curves);
        for (IControlCurve* curve : curves) {
            const int n = curve->getNumberOfPoints();
            // Integer division picks the upper middle for even counts: 5 points are visited as 2,
            // 1, 0, 3, 4 and 6 points as 3, 2, 1, 0, 4, 5.
            const int m = n / 2;
            curve->pointMoved(curve->getControlPoint(m), 0, 0);
            for (int k = m - 1; k >= 0; --k)
                curve->pointMoved(curve->getControlPoint(k), 0, 0);
            for (int k = m + 1; k < n; ++k)
                curve->pointMoved(curve->getControlPoint(k), 0, 0);
        }
    }
}

// Takes a snapshot by value in row-major order, so node (r, c) is at index r * cols + c and later
// edits of the mesh do not alter it.
std::vector<Point2F> positions(const Mesh& mesh) {
    std::vector<Point2F> list;
    for (const ControlPoint* p : mesh.getPoints())
        list.push_back(p->getPosition());
    return list;
}

}  // namespace

TEST(Mesh, BuildsARegularUnmovedGridWithCurves) {
    const Mesh mesh(3, 4, 1000, 700);
    EXPECT_EQ(mesh.getRows(), 3);
    EXPECT_EQ(mesh.getCols(), 4);
    EXPECT_EQ(mesh.getWidth(), 1000);
    EXPECT_FALSE(mesh.isBordered());
    const ControlPointPtrList points = mesh.getPoints();
    ASSERT_EQ(points.size(), 12u);
    EXPECT_EQ(points[5], mesh.getPoint(1, 1));
    // Four columns span three intervals and three rows span two, so node (1, 1) lies at 1000 / 3
    // and 700 / 2. Index 5 is 1 * 4 + 1.
    EXPECT_EQ(points[5]->getOriginalPosition(), Point2F(float(1000.0 / 3), 350.0f));
    EXPECT_EQ(mesh.getGridPosition(2, 3), Point2F(1000, 700));
    EXPECT_EQ(mesh.getPoint(3, 0), nullptr);

    // The list starts with a stale entry on purpose: a size of 3 afterwards shows that the getter
    // replaces the contents instead of appending.
    std::vector<IControlCurve*> rows{nullptr}, cols;
    mesh.getHorizontalControlCurves(rows);
    mesh.getVerticalControlCurves(cols);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(rows[1], mesh.getHorizontalControlCurve(1));
    EXPECT_EQ(mesh.getHorizontalControlCurve(1)->getControlPoint(0), mesh.getPoint(1, 0));
    EXPECT_EQ(mesh.getVerticalControlCurve(2)->getControlPoint(2), mesh.getPoint(2, 2));
    EXPECT_EQ(mesh.getVerticalControlCurve(2)->getNumberOfPoints(), 3);
    EXPECT_EQ(mesh.getVerticalControlCurve(4), nullptr);
    EXPECT_EQ(mesh.getHorizontalControlCurve(0)->getControlPoint(4), nullptr);

    // Each entry is rows, columns, width, height and breaks one of them: too few rows, too many
    // columns, an empty width, an excessive height.
    const int invalid[][4] = {{1, 5, 100, 100}, {5, 1025, 100, 100}, {5, 5, 0, 100}, {5, 5, 100, 40000}};
    for (const auto& size : invalid)
        EXPECT_THROW(Mesh(size[0], size[1], size[2], size[3]), HalvaneException);
}

// M1
TEST(Mesh, UnmovedIsTheIdentityTwoByTwoIsBilinearAndNodesAreHitExactly) {
    // The probes reach well past the 1000 by 700 domain, so the identity has to be exact in the
    // extension outside it too.
    const Mesh unmoved(6, 9, 1000, 700);
    for (const Point2F& p : probes(41, 500, -500, -300, 2500, 1500))
        EXPECT_EQ(unmoved.getForwardMesh().map(p.x, p.y), p);

    struct Case {
        const char* name;
        std::array<Point2F, 4> moves;  // (0,0), (0,1), (1,0), (1,1)
    };
    const Case cases[] = {{"one corner", {{{30, -10}, {0, 0}, {0, 0}, {0, 0}}}},
                          {"all corners", {{{30, -10}, {-12.5f, 8}, {4, 40}, {-25, -33}}}},
                          {"shear", {{{0, 0}, {0, 0}, {100, 0}, {100, 0}}}}};
    forEachCase(cases, [](const Case& c) {
        Mesh mesh(2, 2, W, H);
        for (int k = 0; k < 4; ++k)
            mesh.getPoint(k / 2, k % 2)
                ->movePoint(c.moves[static_cast<std::size_t>(k)].x, c.moves[static_cast<std::size_t>(k)].y);
        // The expected move weights the four corner moves by the probe's fractions u and v. For
        // "one corner" at (960, 600), u = v = 0.5 gives a quarter of (30, -10), so the point maps
        // to (967.5, 597.5).
        for (const Point2F& p : probes(42, 300, 0, 0, W, H)) {
            const double u = p.x / W, v = p.y / H;
            const auto lerp = [&](int axis) {
                const auto m = [&](int k) {
                    return double(axis == 0 ? c.moves[static_cast<std::size_t>(k)].x
                                            : c.moves[static_cast<std::size_t>(k)].y);
                };
                return (1 - v) * ((1 - u) * m(0) + u * m(1)) + v * ((1 - u) * m(2) + u * m(3));
            };
            const Point2F f = mesh.getForwardMesh().map(p.x, p.y);
            // Floats between 1024 and 2048 are about 1.2e-4 apart, so the tolerance allows roughly
            // two rounding steps at the far side of the domain.
            expectNearPoint(Point2(f.x, f.y), Point2(p.x + lerp(0), p.y + lerp(1)), 2.5e-4);
        }
    });

    const Mesh moved = randomMesh(43, 6, 7, 1000, 700, 30.0f);  // spacings that floats cannot hold exactly
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            // The input is the grid position already rounded to float. The field must recognise it
            // as the node and return the stored position exactly, not a value interpolated beside
            // it.
            const Point2F g = moved.getGridPosition(r, c);
            EXPECT_EQ(moved.getForwardMesh().map(g.x, g.y), moved.getPoint(r, c)->getPosition()) << r << "," << c;
        }
}

// M2
TEST(Mesh, RowsOfTheSurfaceAreTheirCurves) {
    const Mesh mesh = randomMesh(44, 9, 9, W, H, 50.0f);
    // Nine columns make eight intervals of 240. The curve's parameter counts nodes, so x = 480
    // corresponds to 2.0.
    const double spacing = W / 8.0;
    for (int r = 0; r < 9; ++r) {
        const double y = mesh.getGridPosition(r, 0).y;
        // Only the x of these probes is used; y comes from the row's grid line. Adding r to the
        // seed gives each row its own set.
        for (const Point2F& p : probes(45 + r, 40, 0, 0, W, 1)) {
            const Point2F f = mesh.getForwardMesh().map(p.x, float(y));
            expectNearPoint(Point2(f.x, f.y), mesh.getHorizontalControlCurve(r)->evaluate(p.x / spacing), 2.5e-4);
        }
        EXPECT_EQ(mesh.getHorizontalControlCurve(r)->evaluate(3.0),
                  Point2(mesh.getPoint(r, 3)->getX(), mesh.getPoint(r, 3)->getY()));
    }
}

// M3
TEST(Mesh, ResamplingKeepsTheShape) {
    const Mesh unmoved(3, 3, W, H);
    const Mesh finer(5, 5, unmoved);
    for (const ControlPoint* p : finer.getPoints())
        EXPECT_EQ(p->getPosition(), p->getOriginalPosition());

    Mesh moved = randomMesh(46, 3, 3, W, H, 60.0f);
    moved.setIsBordered(true);
    const Mesh same(3, 3, moved);
    EXPECT_EQ(positions(same), positions(moved));
    // Resampling makes new points with new identifiers even at the same size, unlike the copy
    // constructor, which keeps them.
    EXPECT_NE(same.getPoint(0, 0)->getUID(), moved.getPoint(0, 0)->getUID());
    // Going from 3 to 5 nodes halves the spacing, so old node (r, c) becomes new node (2r, 2c).
    // Going back to 3 picks those same nodes again, which is why the positions can be compared
    // exactly.
    const Mesh up(5, 5, moved);
    const Mesh down(3, 3, up);
    EXPECT_TRUE(up.isBordered());
    EXPECT_TRUE(down.isBordered());
    EXPECT_EQ(positions(down), positions(moved));  // shared nodes keep their values
    EXPECT_EQ(up.getPoint(2, 2)->getPosition(), moved.getPoint(1, 1)->getPosition());
    // (480, 300) is node (1, 1) of the finer grid but lies between nodes of the coarse one, so its
    // value has to come from the coarse surface.
    const Point2F between = moved.getForwardMesh().map(480, 300);
    EXPECT_EQ(up.getPoint(1, 1)->getPosition(), between);
}

// M4
TEST(Mesh, BorderedContinuityPinsTheOuterRingAndIsIdempotent) {
    Mesh bordered = randomMesh(47, 5, 6, W, H, 20.0f);
    // Copied before the flag is set, so both meshes start from the same positions and differ only
    // in being bordered.
    Mesh unbordered(bordered);
    bordered.setIsBordered(true);
    const std::vector<Point2F> before = positions(bordered);
    continuityPass(bordered);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            const Point2F p = bordered.getPoint(r, c)->getPosition();
            const Point2F was = before[static_cast<std::size_t>(r * 6 + c)];
            // Only the coordinate across the border is pinned: a node in the top row keeps its x
            // and gets y = 0. A corner belongs to two sides and has both coordinates fixed.
            EXPECT_EQ(p.x, c == 0 ? 0.0f : c == 5 ? float(W) : was.x) << r << "," << c;
            EXPECT_EQ(p.y, r == 0 ? 0.0f : r == 4 ? float(H) : was.y) << r << "," << c;
        }
    const std::vector<Point2F> pinned = positions(bordered);
    continuityPass(bordered);
    EXPECT_EQ(positions(bordered), pinned);

    const std::vector<Point2F> free = positions(unbordered);
    continuityPass(unbordered);
    EXPECT_EQ(positions(unbordered), free);

    // A curve moves only its own points.
    CubicControlCurve* row = unbordered.getHorizontalControlCurve(1);
    // Node (2, 2) is not on row curve 1, so the call must be ignored. The next one passes a node
    // that is on it, at index 1 * 6 + 2 = 8.
    row->pointMoved(unbordered.getPoint(2, 2), 5, 5);
    EXPECT_EQ(positions(unbordered), free);
    row->pointMoved(unbordered.getPoint(1, 2), 5, -5);
    EXPECT_EQ(unbordered.getPoint(1, 2)->getPosition(), free[8] + Point2F(5, -5));
}

// M5
TEST(Mesh, ExtendsLinearlyOutsideTheDomain) {
    const Mesh mesh = randomMesh(48, 5, 5, W, H, 80.0f);
    const VectorField& f = mesh.getForwardMesh();
    for (float y : {0.0f, 333.0f, 1200.0f}) {
        // The two inputs straddle the right edge 0.02 apart, so a jump between the inner surface
        // and its extension would show as a large distance.
        const Point2F in = f.map(W - 0.01f, y);
        const Point2F out = f.map(W + 0.01f, y);
        EXPECT_LT(std::hypot(out.x - in.x, out.y - in.y), 0.1);
        // The three samples are one width apart, starting on the edge itself, so linearity means
        // that both steps change the output by the same amount.
        const Point2F edge = f.map(W, y);
        const Point2F far1 = f.map(2 * W, y);
        const Point2F far2 = f.map(3 * W, y);
        ASSERT_TRUE(std::isfinite(far2.x) && std::isfinite(far2.y));
        // Linear: equal steps give equal changes.
        expectNearPoint(Point2(far2.x - far1.x, far2.y - far1.y), Point2(far1.x - edge.x, far1.y - edge.y), 2e-3);
        Point2F tried;
        EXPECT_TRUE(f.tryMap(-3.0f * W, y, tried));
    }
}

TEST(Mesh, MirrorsAndTurnsTheWarpAndCopiesDeeply) {
    Mesh mesh(4, 4, W, H);
    // Mirroring about x = 960 sends x to 1920 - x. The expected value is subtracted in double and
    // rounded once, to match the field exactly.
    mesh.mirrorHorizontal(960.0f);
    for (const Point2F& p : probes(49, 100, 0, 0, W, H))
        EXPECT_EQ(mesh.getForwardMesh().map(p.x, p.y).x, float(1920.0 - p.x));
    mesh.rotate(90.0f, 960.0f, 600.0f);  // (x, y) → (960 − (y − 600), 600 + (x − 960))
    // The turn applies to the mirrored output: (0, 0) first goes to (1920, 0) and then to (1560,
    // 1560).
    const Point2F p = mesh.getForwardMesh().map(0, 0);
    expectNearPoint(Point2(p.x, p.y), Point2(960 - (0 - 600), 600 + (1920 - 960)), 1e-3);
    // Transforms change where nodes map to, not the regular grid they are measured from.
    EXPECT_EQ(mesh.getPoint(0, 0)->getOriginalPosition(), Point2F(0, 0));

    const Mesh copy(mesh);
    mesh.getPoint(1, 1)->movePoint(10, 10);
    EXPECT_NE(copy.getPoint(1, 1)->getPosition(), mesh.getPoint(1, 1)->getPosition());
    EXPECT_EQ(copy.getPoint(1, 1)->getUID(), mesh.getPoint(1, 1)->getUID());
    EXPECT_NE(&copy.getForwardMesh(), &mesh.getForwardMesh());

    // Assignment keeps the fields callers hold and answers through the new content.
    const VectorField& field = mesh.getForwardMesh();
    // The reference taken above must stay valid across the assignment. The new mesh is unmoved, so
    // the old reference now answers with the identity.
    mesh = Mesh(2, 2, W, H);
    EXPECT_EQ(&field, &mesh.getForwardMesh());
    EXPECT_EQ(field.map(10, 20), Point2F(10, 20));
    EXPECT_EQ(mesh.getRows(), 2);
    // The curves must refer to the points of the new content, not to those the assignment
    // replaced.
    EXPECT_EQ(mesh.getHorizontalControlCurve(1)->getControlPoint(1), mesh.getPoint(1, 1));
    EXPECT_EQ(field.getControlPoints().size(), 4u);
}

class MeshXml : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the XML library is ready before any text is
    // parsed.
    static void SetUpTestSuite() { Common::Xml::ensureInitialized(); }
    static Mesh read(const std::wstring& text) {
        const ParsedXml xml(text);
        return Mesh(xml.root());
    }
};

TEST_F(MeshXml, WritesTheDocumentedLayout) {
    Mesh mesh(2, 2, 100, 50);
    mesh.getPoint(0, 1)->movePoint(-0.5f, 2.25f);
    // The indent of 2 puts the element at two tabs and its points at three. Points are written as
    // current positions, row by row: node (0, 1) is 100 - 0.5 and 0 + 2.25.
    EXPECT_EQ(written(mesh, 2, false),
              L"\t\t<mesh width=\"100\" height=\"50\" rows=\"2\" cols=\"2\">\n"
              L"\t\t\t0 0\n\t\t\t99.5 2.25\n\t\t\t0 50\n\t\t\t100 50\n"
              L"\t\t</mesh>\n");
    const std::wstring inner = written(mesh, 0, true);
    EXPECT_EQ(inner.substr(0, inner.find(L'\n')),
              L"<mesh width=\"100\" height=\"50\" rows=\"2\" cols=\"2\" uids=\"true\">");
    EXPECT_NE(inner.find(L"\t99.5 2.25 " + mesh.getPoint(0, 1)->getUID() + L"\n"), std::wstring::npos);
}

TEST_F(MeshXml, RoundTripsByteForByteAndKeepsIdentifiersWhenAsked) {
    PlyraTest::DecimalCommaLocale locale;
    // Without this check the test could pass without ever having run under a decimal comma.
    ASSERT_TRUE(locale.active());
    Mesh withNan = randomMesh(50, 3, 4, 1000, 700, 10.0f);
    // NaN compares unequal to itself, so the round trip below compares the written text instead of
    // positions.
    withNan.getPoint(1, 1)->setY(std::nanf(""));
    const Mesh fixtures[] = {randomMesh(51, 3, 3, W, H, 33.3f), randomMesh(52, 39, 39, 3840, 2160, 5.0f), withNan};
    for (const Mesh& mesh : fixtures) {
        for (int indent : {0, 1, 3}) {
            for (bool inner : {false, true}) {
                // The trace packs both loop variables into one number: 31 means indent 3 with
                // identifiers written.
                SCOPED_TRACE(indent * 10 + inner);
                const std::wstring first = written(mesh, indent, inner);
                Mesh back = read(first);
                EXPECT_EQ(written(back, indent, inner), first);
                EXPECT_FALSE(back.isBordered());
                // With identifiers in the text they are restored; without them the reader must
                // give the points fresh ones, so equality has to match `inner`.
                EXPECT_EQ(back.getPoint(0, 1)->getUID() == mesh.getPoint(0, 1)->getUID(), inner);
                // The text holds no original positions; the reader has to rebuild them from the
                // size and the row and column counts.
                EXPECT_EQ(back.getPoint(1, 0)->getOriginalPosition(), mesh.getPoint(1, 0)->getOriginalPosition());
            }
        }
    }
}

TEST_F(MeshXml, ReaderErrorsNameTheirCause) {
    // The start tag is left open so that a case can add attributes before closing it. The "short"
    // case has seven numbers, which make three whole points and a lone x, hence "found 3".
    const std::wstring head = L"<mesh width=\"4\" height=\"4\" rows=\"2\" cols=\"2\"";
    const std::vector<TransformsTest::ReaderErrorCase> cases = {
        {"other element", L"<RadialBasisFunction/>", L"Failed to parse xml into mesh"},
        {"missing rows", L"<mesh width=\"4\" height=\"4\" cols=\"2\"/>", L"mesh::rows not specified"},
        {"not a number", L"<mesh width=\"four\" height=\"4\" rows=\"2\" cols=\"2\"/>",
         L"mesh::width is not a whole number"},
        {"one row", L"<mesh width=\"4\" height=\"4\" rows=\"1\" cols=\"2\"/>", L"mesh::rows out of range"},
        {"short", head + L">0 0 4 0 0 4 4</mesh>", L"mesh: expected 4 points, found 3"},
        {"bad number", head + L">0 0 4 0 0 4 4 --4</mesh>", L"mesh: invalid number '--4'"},
        {"repeated identifier", head + L" uids=\"true\">0 0 a 4 0 b 0 4 c 4 4 a</mesh>",
         L"mesh: duplicate identifier 'a'"},
    };
    TransformsTest::expectReaderErrors(cases, [](const std::wstring& text) { read(text); });
    EXPECT_THROW(Mesh(static_cast<const xercesc::DOMNode*>(nullptr)), HalvaneParseException);
}

// Every kind of edit gives a new revision, reads give none, and a mesh whose points were
// replaced by an assignment never shows a revision it or another mesh had before.
TEST(Mesh, EveryEditAndAssignmentGivesANewRevisionAndReadsKeepIt) {
    Mesh mesh(3, 4, W, H);
    const Mesh other(3, 4, W, H);
    EXPECT_NE(mesh.getRevision(), other.getRevision());
    // Collects the revisions met so far. `expectNew` requires the current one to be absent and
    // then adds it, so each edit is compared with all earlier states and not just the last.
    std::vector<Revision> seen{mesh.getRevision(), other.getRevision()};
    const auto expectNew = [&](const char* edit) {
        SCOPED_TRACE(edit);
        const Revision now = mesh.getRevision();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0);
        seen.push_back(now);
    };
    // Reads and copies leave it.
    mesh.getForwardMesh().map(100, 100);
    mesh.getReverseMesh().map(100, 100);
    (void)mesh.getPoints();
    const Mesh copy(mesh);
    // Mapping in either direction and copying from the mesh must leave its own revision alone,
    // while the copy gets a different one although its content is equal.
    EXPECT_EQ(mesh.getRevision(), seen.front());
    EXPECT_NE(copy.getRevision(), mesh.getRevision());
    seen.push_back(copy.getRevision());

    mesh.getPoint(1, 1)->setX(700);
    expectNew("setX");
    mesh.getPoint(1, 1)->movePoint(1, 2);
    expectNew("movePoint");
    mesh.getHorizontalControlCurve(1)->pointMoved(mesh.getPoint(1, 2), 5, 0);
    expectNew("a curve's move");
    mesh.rotate(3, W / 2.0f, H / 2.0f);
    expectNew("rotate");
    mesh.mirrorHorizontal(W / 2.0f);
    expectNew("mirrorHorizontal");
    mesh.mirrorVertical(H / 2.0f);
    expectNew("mirrorVertical");
    // The revision of `other` is already in the list, so an assignment that took it over along
    // with the content would fail here.
    mesh = other;
    expectNew("copy assignment");
    mesh = Mesh(5, 5, W, H);
    expectNew("move assignment");
    Mesh moved(std::move(mesh));
    mesh = Mesh(2, 2, 10, 10);
    expectNew("assignment to a moved-from mesh");
    // A count of 1 means that move construction carries on a recorded revision, where copying made
    // a new one.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), moved.getRevision()), 1);
}
