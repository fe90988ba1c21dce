/*
 * Checks what a PlyraException reports, from construction through copying to being caught. Type,
 * message, file and line are read back singly and joined as the full text. The last case throws,
 * catching through the base class and through RunCatch's conversion to narrow text.
 */
#include "PlyraControl/PlyraException.h"
#include "Common/RunCatch.h"

#include <gtest/gtest.h>

TEST(PlyraException, WithoutLocationTheFullTextIsTheMessage) {
    const PlyraException e(PlyraException::InvalidArgument, L"No device");
    EXPECT_EQ(e.getExceptionType(), PlyraException::InvalidArgument);
    EXPECT_TRUE(e.getFile().empty());
    EXPECT_EQ(e.getLine(), -1);
    EXPECT_EQ(e.fullMessage(), L"No device");
}

TEST(PlyraException, CopiesKeepTypeMessageAndLocation) {
    const PlyraException original(PlyraException::FileVersionTooNew, "doc.cpp", 12, L"");
    const PlyraException copy(original);
    // Starts with another type and message and no location, so a field the assignment missed would
    // show.
    PlyraException assigned(PlyraException::GeneralError, L"other");
    assigned = original;
    // The cast gives both list elements one pointer type; without it the list's type cannot be
    // deduced.
    for (const PlyraException* e : {&copy, static_cast<const PlyraException*>(&assigned)}) {
        EXPECT_EQ(e->getExceptionType(), PlyraException::FileVersionTooNew);
        EXPECT_EQ(e->getMessage(), L"");
        EXPECT_EQ(e->getFile(), "doc.cpp");
        EXPECT_EQ(e->getLine(), 12);
        // An empty message still keeps the separator: "" plus " @ doc.cpp:12".
        EXPECT_EQ(e->fullMessage(), L" @ doc.cpp:12");
    }
}

TEST(PlyraException, TypeValuesAreFixed) {
    EXPECT_EQ(PlyraException::GeneralError, 0);
    EXPECT_EQ(PlyraException::WarpPreviewCommitFailed, 2);
    EXPECT_EQ(PlyraException::InvalidDocumentContent, 3);
    EXPECT_EQ(PlyraException::InvalidArgument, 5);
    EXPECT_EQ(PlyraException::ResolutionMismatch, 6);
    EXPECT_EQ(PlyraException::FileError, 7);
    EXPECT_EQ(PlyraException::FileVersionTooOld, 8);
    EXPECT_EQ(PlyraException::FileVersionTooNew, 9);
}

TEST(PlyraException, IsCaughtAsTheFamilyAndReportedWithItsFullText) {
    try {
        PLYRA_THROW(PlyraException::ResolutionMismatch, L"Mismatch");
    } catch (const HalvaneExceptionRuntime& e) {
        // Catching by reference keeps the thrown object's dynamic type, which this cast needs.
        const auto* typed = dynamic_cast<const PlyraException*>(&e);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->getExceptionType(), PlyraException::ResolutionMismatch);
    }
    // Keeps the exception alive after its handler ends.
    std::exception_ptr captured;
    try {
        throw PlyraException(PlyraException::FileError, "save.cpp", 40, L"Cannot write");
    } catch (...) {
        captured = std::current_exception();
    }
    EXPECT_EQ(RunCatch::exceptionText(captured), "Cannot write @ save.cpp:40");
}
