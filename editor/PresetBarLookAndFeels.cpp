/*
 * Gives the preset bar its look: the buttons and the list's box draw nothing, so what the window
 * paints beneath them shows through, while the popup menus are drawn here in full. The window
 * passes its scale to each look on every layout, and text and row heights are derived from it when
 * needed. Measuring and drawing a menu row must agree on font height and inset, or texts would be
 * cut short.
 */
#include "editor/PresetBarLookAndFeels.h"

#include <cmath>

namespace
{
constexpr float designTextHeight = 12.0f;
constexpr float designMenuItemHeight = 25.0f;
// In pixels at every scale, unlike the two heights above. Menu rows and the closed list share it,
// so their texts start at the same distance from the left edge.
constexpr int textInset = 5;
} // namespace

//==============================================================================
BurgerMenuButtonLookAndFeel::~BurgerMenuButtonLookAndFeel() = default;

void BurgerMenuButtonLookAndFeel::setScale (float newScale) { scale = newScale; }
// Empty on purpose, here and in the other button looks: the framework's version would paint a
// button face over the window's picture. The button still takes clicks.
void BurgerMenuButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}
void BurgerMenuButtonLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

//==============================================================================
PresetSaveButtonLookAndFeel::~PresetSaveButtonLookAndFeel() = default;

void PresetSaveButtonLookAndFeel::setScale (float newScale) { scale = newScale; }
void PresetSaveButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}
void PresetSaveButtonLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

//==============================================================================
PresetNavButtonLookAndFeel::~PresetNavButtonLookAndFeel() = default;

void PresetNavButtonLookAndFeel::setScale (float newScale) { scale = newScale; }
void PresetNavButtonLookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}
void PresetNavButtonLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

//==============================================================================
PresetDropdownLookAndFeel::~PresetDropdownLookAndFeel() = default;

void PresetDropdownLookAndFeel::setScale (float newScale) { scale = newScale; }

int PresetDropdownLookAndFeel::getMenuItemHeight() const
{
    // Halves round to even: a scale of 1.5 gives 37.5 and 38 pixels, a scale of 0.5 gives 12.5 and
    // 12.
    return juce::roundToInt (designMenuItemHeight * scale);
}

void PresetDropdownLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);
}

// The unnamed arguments are ignored, so disabled or ticked items, shortcuts, icons and submenu
// arrows get no drawing of their own.
void PresetDropdownLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool, bool isHighlighted, bool, bool, const juce::String& text, const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        const auto left = (float) (area.getX() + 2), right = (float) (area.getRight() - 2);
        g.setColour (juce::Colours::grey);

        // A row 4 pixels wide or less leaves nothing between the 2-pixel margins, and no line is
        // drawn.
        if (right > left)
            g.drawHorizontalLine (area.getY() + area.getHeight() / 2, left, right);

        return;
    }

    if (isHighlighted)
    {
        // An alpha of 0x4c, 76 of 255, tints the white background by about 30 percent and keeps
        // the black text readable.
        g.setColour (juce::Colours::lightblue.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (area);
    }

    g.setColour (juce::Colours::black);
    // Has to stay the font that getIdealPopupMenuItemSize measures with.
    g.setFont (g.getCurrentFont().withHeight (designTextHeight * scale));
    // The width is held at 0 for rows narrower than both insets together; text too long for the
    // area ends in an ellipsis.
    const juce::Rectangle<int> textArea (area.getX() + textInset, area.getY(), juce::jmax (0, area.getWidth() - 2 * textInset), area.getHeight());
    g.drawText (text, textArea.toFloat(), juce::Justification::centredLeft, true);
}

void PresetDropdownLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The preset list's own drop-down asks for rows as tall as the list.
    const auto rowHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : getMenuItemHeight();

    if (isSeparator)
    {
        LookAndFeel_V4::getIdealPopupMenuItemSize (text, true, rowHeight, idealWidth, idealHeight);
        return;
    }

    // A menu paints each item into a fresh context, whose font is the default typeface: the font
    // drawPopupMenuItem draws in is that one at 12 x scale. The framework would measure its own
    // 17-pixel popup font instead. Beyond the text's insets, the framework's margin of two rows.
    const juce::Font font (designTextHeight * scale);
    idealHeight = rowHeight;
    // Rounded up so that a fraction of a pixel does not shorten the text. A text 100.2 wide in a
    // 25-pixel row asks for 101 + 10 + 50 = 161.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * textInset + 2 * rowHeight;
}

// Leaves out the box and its arrow; the name stays visible because it is drawn by the combo box's
// label.
void PresetDropdownLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

// Called by the combo box when it is resized, so a new scale shows in the closed list once its
// bounds have changed after setScale.
void PresetDropdownLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (textInset, 0, box.getWidth() - 2 * textInset, box.getHeight());
    label.setFont (juce::Font (designTextHeight * scale));
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setJustificationType (juce::Justification::centredLeft);
}
