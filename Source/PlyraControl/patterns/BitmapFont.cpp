/*
 * Turns the block-letter bitmap into a map from character to filled cells, built once and then
 * shared by each lookup through glyphOf.
 */
#include "PlyraControl/patterns/BitmapFont.h"

#include <string>

namespace {

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
constexpr int kGlyphGap = 1;

// The order here must match the glyph order in kBitmap, shifted by one because createBitmapFont
// puts U+0000 in front. The space is glyph 1 and A is glyph 2, in columns 8 to 10.
const wchar_t kCharacters[] = L" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";

// Glyph k occupies columns 4k to 4k + 2 of each row; "#" is a filled cell.
const char* const kBitmap[kGlyphHeight] = {
    "###      #  ##   ## ##  ### ###  ## # # ###   # # # #   # # ##   #  ##  ### ##   ## ### # # # # # # # # # # "
    "### ### ##  ### ### # # ### ### ### ### ###         ",
    "###     # # # # #   # # #   #   #   # #  #    # # # #   ### # # # # # # # # # # #    #  # # # # # # # # # # "
    "  # # #  #    #   # # # #   #     # # # # #         ",
    "###     ### ##  #   # # ##  ##  # # ###  #    # ##  #   ### # # # # ##  # # ##   #   #  # # # # # #  #   #  "
    " #  # #  #  ### ### ### ### ###   # ### ### ###     ",
    "###     # # # # #   # # #   #   # # # #  #  # # # # #   # # # # # # #   ### # #   #  #  # # # # ### # #  #  "
    "#   # #  #  #     #   #   # # #   # # #   #         ",
    "###     # # ##   ## ##  ### #    ## # # ### ### # # ### # # # #  #  #    ## # # ##   #  ###  #  # # # #  #  "
    "### ### ### ### ###   # ### ###   # ### ###      #  ",
};

}  // namespace

BitmapFont createBitmapFont() {
    // The U+0000 is added as a counted string, since a null character inside the literal would end
    // it.
    const std::wstring characters = std::wstring(1, L'\0') + kCharacters;
    BitmapFont font;
    for (size_t k = 0; k < characters.size(); ++k) {
        // Indexing creates the entry even if no cell is filled, so the space is found with an
        // empty glyph and does not fall back to the full block.
        BitmapGlyph& glyph = font[characters[k]];
        for (int r = 1; r <= kGlyphHeight; ++r)
            for (int c = 1; c <= kGlyphWidth; ++c)
                if (kBitmap[r - 1][(kGlyphWidth + kGlyphGap) * k + c - 1] != ' ')
                    glyph.push_back({c, r});
    }
    return font;
}

const BitmapFont& bitmapFont() {
    static const BitmapFont font = createBitmapFont();
    return font;
}

const BitmapGlyph& glyphOf(wchar_t character) {
    const BitmapFont& font = bitmapFont();
    const auto found = font.find(character);
    // The fallback lookup cannot throw, because createBitmapFont always enters U+0000.
    return found != font.end() ? found->second : font.at(L'\0');
}

namespace {
// Builds the font while the library loads, so that no drawing thread pays for it.
[[maybe_unused]] const BitmapFont& kFontAtLoad = bitmapFont();
}  // namespace
