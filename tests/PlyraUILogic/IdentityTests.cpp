/*
 * Pins down how UIDs behave when objects are copied, assigned or put into a set. Copying an
 * identifiable object gives the copy a UID of its own, while assignment takes over the UID of the
 * source. Point descriptions carry their UID as a plain field, and a set of them is ordered by it
 * and holds one point per UID.
 */
#include "PlyraUILogic/IProjectorGraphic.h"
#include "PlyraUILogic/IdentifiableObject.h"
#include "PlyraUILogic/IdentifiablePoint_2Dim.h"

#include <gtest/gtest.h>

#include <type_traits>

using PointInfo = IProjectorGraphic::PointInfo_2Dim;
using Point2D = Point<double, 2>;

TEST(IdentifiableObject, CopyGetsNewUidAssignmentKeepsIt) {
    const IdentifiableObject original(L"uid-1");
    EXPECT_EQ(original.getUID(), L"uid-1");
    const IdentifiableObject copy(original);
    EXPECT_FALSE(copy.getUID().empty());
    EXPECT_NE(copy.getUID(), original.getUID());

    IdentifiableObject assigned(L"other");
    assigned = original;
    EXPECT_EQ(assigned.getUID(), L"uid-1");

    // Default construction makes a UID too, a different one for each object.
    const IdentifiableObject fresh1, fresh2;
    EXPECT_FALSE(fresh1.getUID().empty());
    EXPECT_NE(fresh1.getUID(), fresh2.getUID());
}

template <typename T>
class IdentifiablePointTest : public testing::Test {};
using PointTypes = testing::Types<int, float, double>;
// Runs the test below once for each coordinate type; the fixture itself holds nothing.
TYPED_TEST_SUITE(IdentifiablePointTest, PointTypes);

TYPED_TEST(IdentifiablePointTest, ConstantsIdentityAndAssignment) {
    using IP = IdentifiablePoint_2Dim<TypeParam>;
    // The index stays int and t stays double whatever the coordinate type, even for int points.
    static_assert(std::is_same_v<std::decay_t<decltype(IP::INVALID_INDEX)>, int>);
    static_assert(std::is_same_v<std::decay_t<decltype(IP::INVALID_T)>, double>);
    EXPECT_EQ(IP::INVALID_INDEX, -1);
    EXPECT_EQ(IP::INVALID_T, -1.0);

    Point<TypeParam, 2> a(1, 2), b(3, 4);
    // The object stores the address of the point, not its coordinates, so a must outlive it and
    // its copies.
    const IP named(L"p-1", &a, 1, 0.25);
    EXPECT_EQ(named.getUID(), L"p-1");
    EXPECT_EQ(named.point, &a);
    EXPECT_EQ(named.index, 1);
    EXPECT_EQ(named.t, 0.25);

    const IP copy(named);
    EXPECT_NE(copy.getUID(), named.getUID());
    EXPECT_EQ(copy.point, &a);

    IP assigned(&b, IP::INVALID_INDEX, IP::INVALID_T);
    EXPECT_FALSE(assigned.getUID().empty());
    assigned = named;
    EXPECT_EQ(assigned.getUID(), L"p-1");
    EXPECT_EQ(assigned.point, &a);
    EXPECT_EQ(assigned.index, 1);
    EXPECT_EQ(assigned.t, 0.25);
}

TEST(PointInfo_2Dim, SetKeepsOnePointPerUid) {
    const PointInfo fields(1, 2, 3, 4, 5, 0.75, L"u");
    EXPECT_EQ(fields.position, Point2D(1, 2));
    EXPECT_EQ(fields.sourcePosition, Point2D(3, 4));
    EXPECT_EQ(fields.index, 5);
    EXPECT_EQ(fields.t, 0.75);
    EXPECT_EQ(fields.uid, L"u");

    IProjectorGraphic::PointInfoSet points;
    EXPECT_TRUE(points.insert(PointInfo(1, 1, 1, 1, -1, -1.0, L"b")).second);
    // Refused although position, index and t differ: the UID alone decides whether two points are
    // the same.
    EXPECT_FALSE(points.insert(PointInfo(9, 9, 9, 9, 2, 0.5, L"b")).second);
    EXPECT_TRUE(points.insert(PointInfo(2, 2, 2, 2, -1, -1.0, L"")).second);
    // The empty UID counts like any other, so a set can hold just one point without a name.
    EXPECT_FALSE(points.insert(PointInfo(7, 7, 7, 7, -1, -1.0, L"")).second);
    EXPECT_TRUE(points.insert(PointInfo(3, 3, 3, 3, -1, -1.0, L"a")).second);
    ASSERT_EQ(points.size(), 3u);
    auto it = points.begin();
    EXPECT_EQ(it->uid, L"");  // the empty UID orders first, a prefix before the longer text
    EXPECT_EQ(it->position.x, 2);
    ++it;
    EXPECT_EQ(it->uid, L"a");
    ++it;
    EXPECT_EQ(it->uid, L"b");
    EXPECT_EQ(it->position.x, 1);  // the first of the two is kept
}
