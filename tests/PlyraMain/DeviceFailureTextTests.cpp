/*
 * Checks how an exception from a device becomes text for the user, in two steps: `of` extracts the
 * message from an exception pointer, and `literal` prepares a text so that a message box does not
 * interpret it as markup. The first step leaves markup characters alone; only the second deals
 * with them.
 */
#include "PlyraMain/shell/DeviceFailureText.h"
#include "Communicator/DeviceException.h"
#include "Common/HalvaneException.h"
#include "RecordingMessageHook.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

// The texts that tell the user of a device's refusal: the device's own words, and messages a
// box shows literally whatever those words hold.

TEST(DeviceFailureText, TheDevicesWordsAreTheMessageWithoutWhereItWasRaised) {
    EXPECT_EQ(DeviceFailureText::of(std::make_exception_ptr(DeviceException(L"lamp <off> & cold"))),
              "lamp <off> & cold");
    EXPECT_EQ(DeviceFailureText::of(std::make_exception_ptr(
                  HalvaneParseException("JsonConnection.cpp", 321, L"Failed to parse JSON response"))),
              "Failed to parse JSON response");
    // The two bytes must be decoded together as UTF-8; read as Latin-1 they would give two wrong
    // characters.
    EXPECT_EQ(DeviceFailureText::of(std::make_exception_ptr(std::runtime_error("caf\xc3\xa9"))),
              QString::fromUtf8("café"));
    EXPECT_EQ(DeviceFailureText::of(std::make_exception_ptr(42)), "(...) No details");
    // A null pointer needs its own handling, as rethrowing one is undefined; it gets the same
    // fallback as a thrown int.
    EXPECT_EQ(DeviceFailureText::of(nullptr), "(...) No details");
}

TEST(DeviceFailureText, AMessageIsShownLiterallyWhateverTheDevicesWordsHold) {
    // A tag after the first line break leaves the text unchanged, while a tag or an entity in the
    // first line makes a conversion necessary. A lone < or & is no markup.
    const struct {
        const char* text;
        bool unchanged;  // a text the box shows as plain text already
    } cases[] = {
        {"The projector refused to power on.\nlamp <b>off</b> & cold", true},
        {"The projector refused the input \"<b>DVI</b>\":\nlocked", false},
        {"The projector refused the input \"&lt;x\":\nlocked", false},
        {"<p>not a paragraph</p>", false},
        {"a & b < c", true},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString literal = DeviceFailureText::literal(text);
        EXPECT_EQ(literal == text, c.unchanged) << literal.toStdString();
        // Whether converted or not, the text must read as the original, so the check does not
        // depend on the exact escaping.
        EXPECT_EQ((PlyraTest::RecordingMessageHook::Message{0, QString(), literal}.shownText()), text);
    }
}
