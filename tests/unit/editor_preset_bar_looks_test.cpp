/*
 * Renders the preset bar's look-and-feel classes into off-screen images and checks the pixels that
 * come back and the sizes the looks report. A typed suite paints three button looks and expects
 * empty images. The other tests take PresetDropdownLookAndFeel through menu backgrounds, rows and
 * separators, then through a ComboBox that uses it. Expected text extents are measured from glyph
 * outlines in the same font, so no reference pictures are stored. The scale is set on a look
 * before it paints or answers sizes, because fonts and row heights follow from it.
 */
#include "editor/PresetBarLookAndFeels.h"
#include "editor_pixels.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

using namespace editor_pixels;

namespace
{
// Scale 0.5 brings in a rounding edge: 25 * 0.5 is 12.5, and juce::roundToInt takes halves to the
// even neighbour, so a row is 12 pixels high, not 13.
const float scales[] = { 0.5f, 1.0f, 2.0f, 4.0f };
const char* const menuTexts[] = { "Reset", "Save Preset", "Load Preset", "Manual", "Help", "Load Custom Preset..." };

// Paints one enabled, unticked row without shortcut or icon. By default the image ends at the
// area's right and bottom edges; a caller that wants room around the area passes a larger image.
juce::Image item (PresetDropdownLookAndFeel& lf, juce::Rectangle<int> area, const juce::String& text, bool isSeparator = false, bool isHighlighted = false, int imageWidth = 0, int imageHeight = 0)
{
    return painted (imageWidth > 0 ? imageWidth : area.getRight(), imageHeight > 0 ? imageHeight : area.getBottom(), [&] (juce::Graphics& g)
                    { lf.drawPopupMenuItem (g, area, isSeparator, true, isHighlighted, false, false, text, {}, nullptr, nullptr); });
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // getPixelAt gives a transparent colour outside an image, so without this check a difference
    // in size could go unnoticed.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Measures the outlines with the baseline at y = 0, so width, height and x can be compared with
// painted ink but y cannot. The x value is the first glyph's left bearing, which adds to an inset.
juce::Rectangle<float> inkBounds (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

// Starts from an empty string of width 0; the strict comparison keeps the first of several equally
// wide names.
juce::String widestFactoryName (const juce::Font& font)
{
    juce::String widest;
    for (const auto& preset : kFactoryPresets)
        if (font.getStringWidthFloat (preset.entryName) > font.getStringWidthFloat (widest))
            widest = preset.entryName;
    return widest;
}
} // namespace

//==============================================================================
template <typename LookAndFeel>
class InvisibleButtonLook : public ::testing::Test
{
};

using ButtonLooks = ::testing::Types<BurgerMenuButtonLookAndFeel, PresetSaveButtonLookAndFeel, PresetNavButtonLookAndFeel>;
TYPED_TEST_SUITE (InvisibleButtonLook, ButtonLooks);

TYPED_TEST (InvisibleButtonLook, DrawsNothingInAnyState)
{
    TypeParam lf;
    EXPECT_EQ (lf.scale, 1.0f);
    lf.setScale (2.5f);
    EXPECT_EQ (lf.scale, 2.5f);

    juce::TextButton button ("Menu");
    button.setLookAndFeel (&lf);
    button.setBounds (0, 0, 46, 46);

    for (auto toggled : { false, true })
        for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button.setToggleState (toggled, juce::dontSendNotification);
            button.setState (state);
            // paintEntireComponent draws straight into g, so no desktop window is needed. Two
            // toggle values times three states give six images per look.
            const auto image = painted (46, 46, [&] (juce::Graphics& g)
                                        { button.paintEntireComponent (g, true); });
            EXPECT_TRUE (litBounds (image).isEmpty()) << "state " << (int) state << ", toggled " << toggled;
        }

    button.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (PresetDropdownLook, MenuBackgroundIsWhiteInsideABlackPixelFrame)
{
    PresetDropdownLookAndFeel lf;
    const auto image = painted (120, 60, [&] (juce::Graphics& g)
                                { lf.drawPopupMenuBackground (g, 120, 60); });

    for (auto [x, y] : { std::pair { 0, 0 }, { 119, 0 }, { 0, 59 }, { 119, 59 }, { 60, 0 }, { 60, 59 }, { 0, 30 }, { 119, 30 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colours::black) << x << ", " << y;
    // The points (1, 1) and (118, 58) touch the frame from inside, so a frame two pixels thick
    // would fail here.
    for (auto [x, y] : { std::pair { 1, 1 }, { 118, 58 }, { 60, 30 }, { 1, 30 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colours::white) << x << ", " << y;
}

TEST (PresetDropdownLook, SeparatorIsOneGreyRowInsetTwoPixels)
{
    PresetDropdownLookAndFeel lf;
    const auto grey = [] (juce::Colour c)
    { return c == juce::Colours::grey; };

    for (auto highlighted : { false, true })
    {
        // The area starts at y = 40 and is 12 high, so the line is at 40 + 12 / 2 = 46, and its
        // width is 200 - 2 * 2 = 196. A highlight painted behind the separator would enlarge the
        // lit box.
        const auto image = item (lf, { 0, 40, 200, 12 }, {}, true, highlighted, 200, 60);
        EXPECT_EQ (litBounds (image), juce::Rectangle<int> (2, 46, 196, 1)) << "highlighted " << highlighted;
        EXPECT_EQ (boundsWhere (image, image.getBounds(), grey), juce::Rectangle<int> (2, 46, 196, 1));
    }

    // The row is the area's middle, rounded down, wherever the area lies.
    EXPECT_EQ (litBounds (item (lf, { 10, 3, 50, 7 }, {}, true, false, 80, 20)), juce::Rectangle<int> (12, 6, 46, 1));

    // Width 4 less the two insets is 0 and width 3 gives -1, and neither may paint; width 5 leaves
    // a single pixel at x = 2.
    EXPECT_TRUE (litBounds (item (lf, { 0, 0, 4, 12 }, {}, true)).isEmpty());
    EXPECT_TRUE (litBounds (item (lf, { 0, 0, 3, 12 }, {}, true)).isEmpty());
    EXPECT_EQ (litBounds (item (lf, { 0, 0, 5, 12 }, {}, true)), juce::Rectangle<int> (2, 6, 1, 1));
}

TEST (PresetDropdownLook, HighlightIsLightBlueAtThirtyPercentUnderBlackText)
{
    PresetDropdownLookAndFeel lf;
    const auto image = item (lf, { 0, 0, 160, 25 }, "Save Preset", false, true);

    const auto corner = image.getPixelAt (0, 0);
    EXPECT_EQ (corner.getAlpha(), 0x4c);
    // The colour is stored premultiplied by alpha in 8 bits, so reading it back loses precision.
    // Red 173 becomes 173 * 76 / 255 = 51.6; a stored 51 reads back as 171 and 52 as 174, both
    // within 2 of 0xad.
    EXPECT_NEAR (corner.getRed(), 0xad, 2);
    EXPECT_NEAR (corner.getGreen(), 0xd8, 2);
    EXPECT_NEAR (corner.getBlue(), 0xe6, 2);
    EXPECT_EQ (image.getPixelAt (159, 24), corner);

    const auto plain = item (lf, { 0, 0, 160, 25 }, "Save Preset");
    EXPECT_EQ (plain.getPixelAt (0, 0).getAlpha(), 0);

    // The text is black: every pixel the text touches is darker than the highlight.
    const auto ink = litBounds (plain);
    ASSERT_FALSE (ink.isEmpty());
    // Transparent pixels have brightness 0 as well, so the gaps between letters pass. The
    // assertion above keeps these loops from checking nothing.
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            EXPECT_EQ (plain.getPixelAt (x, y).getBrightness(), 0.0f);
}

TEST (PresetDropdownLook, ItemTextIsTwelvePixelsTimesTheScaleFiveInFromTheLeft)
{
    for (auto scale : scales)
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        PresetDropdownLookAndFeel lf;
        lf.setScale (scale);
        const auto height = juce::roundToInt (25.0f * scale);
        const auto image = item (lf, { 0, 0, juce::roundToInt (300.0f * scale), height }, "Load Preset");

        const auto expected = inkBounds ("Load Preset", juce::Font (12.0f * scale));
        const auto ink = litBounds (image);
        EXPECT_NEAR ((float) ink.getWidth(), expected.getWidth(), 1.5f);
        EXPECT_NEAR ((float) ink.getHeight(), expected.getHeight(), 1.5f);
        // The inset is not multiplied by the scale: at scale 4 the text still starts 5 pixels in,
        // plus its bearing.
        EXPECT_NEAR ((float) ink.getX(), 5.0f + expected.getX(), 1.0f);
        // No letter of "Load Preset" goes below the baseline, so its ink sits off the middle of
        // the line. The slack grows with the row: 1.6 pixels at height 12, 6 at height 100.
        EXPECT_NEAR ((float) ink.getCentreY(), (float) height / 2.0f, 1.0f + 0.05f * (float) height) << "centred in the row";
    }
}

TEST (PresetDropdownLook, TickSubmenuShortcutIconAndOwnColourChangeNothing)
{
    PresetDropdownLookAndFeel lf;
    const auto plain = item (lf, { 0, 0, 200, 25 }, "37. Rock Soft", false, true);

    const juce::DrawableRectangle icon;
    const auto red = juce::Colours::red;
    // This row is also passed as inactive, which the plain one is not, so the comparison covers
    // disabled items too.
    const auto decorated = painted (200, 25, [&] (juce::Graphics& g)
                                    { lf.drawPopupMenuItem (g, { 0, 0, 200, 25 }, false, false, true, true, true, "37. Rock Soft", "Ctrl+S", &icon, &red); });

    EXPECT_TRUE (sameImages (plain, decorated));
}

TEST (PresetDropdownLook, TextTooLongForTheItemEndsInAnEllipsisOnOneLine)
{
    PresetDropdownLookAndFeel lf;
    const juce::String text ("250. Mastering Very Loud TP");
    const juce::Font font (12.0f);
    constexpr int width = 90, height = 25;
    // Insets of 5 on both sides leave 80 of the 90 pixels. If the text fitted there, nothing would
    // be shortened and the checks below would prove nothing.
    ASSERT_GT (font.getStringWidthFloat (text), (float) (width - 10));

    const auto image = item (lf, { 0, 0, width, height }, text);
    const auto ink = litBounds (image);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_LE (ink.getRight(), width - 5 + 1);
    EXPECT_LE ((float) ink.getHeight(), font.getHeight()) << "never wrapped";

    // The last columns hold only three dots: ink no higher than a dot, on the text's baseline.
    const auto dots = litBounds (image, { ink.getRight() - (int) (2.5f * font.getStringWidthFloat (".")), 0, width, height });
    // The strip reaches back two and a half dot widths from the right end of the ink, so it stays
    // within the three dots. A letter in there would be taller than a fifth of the font height.
    EXPECT_LE ((float) dots.getHeight(), 0.2f * font.getHeight());
    EXPECT_GE (dots.getY(), ink.getBottom() - dots.getHeight() - 1);
}

TEST (PresetDropdownLook, ItemSizeHoldsTheWholeTextAtEveryScale)
{
    for (auto scale : scales)
    {
        PresetDropdownLookAndFeel lf;
        lf.setScale (scale);
        const juce::Font font (12.0f * scale);
        EXPECT_EQ (lf.getMenuItemHeight(), juce::roundToInt (25.0f * scale)) << "scale " << scale;

        // The bar's menu passes the look's row height; a menu without one gets it too. The preset
        // list's own drop-down asks for rows as tall as the list.
        const int listHeight = juce::roundToInt (22.55f * scale);
        // Pairs the height a menu asks for with the one the look must answer; 0 means the menu
        // names none. At the four scales listHeight is 11, 23, 45 and 90.
        const struct
        {
            int standardHeight, rowHeight;
        } menus[] = { { lf.getMenuItemHeight(), lf.getMenuItemHeight() }, { 0, lf.getMenuItemHeight() }, { listHeight, listHeight } };

        std::vector<juce::String> texts (std::begin (menuTexts), std::end (menuTexts));
        texts.push_back (widestFactoryName (font));

        for (const auto& menu : menus)
            for (const auto& text : texts)
            {
                SCOPED_TRACE (testing::Message() << "scale " << scale << ", rows " << menu.standardHeight << ", " << text);
                int width = 0, height = 0;
                // The size answered here becomes the row painted below. Too small a width would
                // shorten the text and show up as missing ink.
                lf.getIdealPopupMenuItemSize (text, false, menu.standardHeight, width, height);
                EXPECT_EQ (height, menu.rowHeight);

                const auto ink = litBounds (item (lf, { 0, 0, width, height }, text));
                const auto whole = inkBounds (text, font);
                EXPECT_NEAR ((float) ink.getWidth(), whole.getWidth(), 1.5f) << "every glyph painted";
                EXPECT_LE (ink.getRight(), width - 5);
                EXPECT_GE (ink.getY(), 0);
                EXPECT_LE (ink.getBottom(), height);
                EXPECT_GE ((float) height, font.getHeight()) << "the row holds the font";
            }

        int separatorWidth = 0, separatorHeight = 0;
        lf.getIdealPopupMenuItemSize ({}, true, 0, separatorWidth, separatorHeight);
        // Integer division: rows of 12, 25, 50 and 100 give separators of 1, 2, 5 and 10.
        EXPECT_EQ (separatorHeight, lf.getMenuItemHeight() / 10);
    }
}

//==============================================================================
TEST (PresetDropdownLook, ListShowsOnlyItsBlackTextInALabelInsetFivePixels)
{
    // The inset stays 5 pixels a side at all three scales, so the label is 10 narrower than the
    // list: 90 gives 80 and 722 gives 712.
    const struct
    {
        float scale;
        int width, height;
        juce::Rectangle<int> label;
    } cases[] = {
        { 0.5f, 90, 11, { 5, 0, 80, 11 } },
        { 1.0f, 180, 23, { 5, 0, 170, 23 } },
        { 4.0f, 722, 90, { 5, 0, 712, 90 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << c.scale);
        PresetDropdownLookAndFeel lf;
        lf.setScale (c.scale);
        juce::ComboBox list;
        // Giving a ComboBox a look makes it build its label through that look, so the child
        // fetched below was created and placed by lf.
        list.setLookAndFeel (&lf);
        list.setBounds (0, 0, c.width, c.height);

        auto* label = dynamic_cast<juce::Label*> (list.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), c.label);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 12.0f * c.scale);
        EXPECT_EQ (label->getFont().getStyleFlags(), juce::Font::plain);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::black);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);

        const auto empty = painted (c.width, c.height, [&] (juce::Graphics& g)
                                    { list.paintEntireComponent (g, true); });
        EXPECT_TRUE (litBounds (empty).isEmpty()) << "no background, outline or arrow";

        list.setText ("37. Rock Soft", juce::dontSendNotification);
        const auto withText = painted (c.width, c.height, [&] (juce::Graphics& g)
                                       { list.paintEntireComponent (g, true); });
        const auto ink = litBounds (withText);
        EXPECT_FALSE (ink.isEmpty());
        EXPECT_TRUE (c.label.contains (ink));
        EXPECT_TRUE (boundsWhere (withText, withText.getBounds(), [] (juce::Colour p)
                                  { return p.getAlpha() != 0 && p.getBrightness() > 0.0f; })
                         .isEmpty())
            << "only black text";

        list.setLookAndFeel (nullptr);
    }
}
