#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset bar's icons and list frame belong to the background picture: its buttons draw nothing
    and its list draws only its text. Each look keeps the window's layout scale; only the list's look
    reads it.
*/
class BurgerMenuButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~BurgerMenuButtonLookAndFeel() override;

    void setScale (float newScale);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    float scale = 1.0f;
};

class PresetSaveButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~PresetSaveButtonLookAndFeel() override;

    void setScale (float newScale);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    float scale = 1.0f;
};

/** Shared by the previous and next buttons. */
class PresetNavButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~PresetNavButtonLookAndFeel() override;

    void setScale (float newScale);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    float scale = 1.0f;
};

/** The preset list drawn as its text only, and its drop-down list and the bar's menu in black on white,
    with text 12 x scale pixels high.
*/
class PresetDropdownLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~PresetDropdownLookAndFeel() override;

    void setScale (float newScale);

    /** Row height of a menu at the current scale, 25 pixels at the design size. The bar's menu passes it
        as its standard item height; a menu that sets none gets it too.
    */
    int getMenuItemHeight() const;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** Items are sized from the font drawPopupMenuItem draws them in, so that their text shows whole. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    float scale = 1.0f;
};
