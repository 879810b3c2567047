// Where the window puts its controls, its fonts and its meters' camera at each size, and which sizes it
// accepts.
#include "editor_window.h"

#include <gtest/gtest.h>

#include <optional>

using namespace editor_window;

namespace
{
struct Expected
{
    const char* component;
    juce::Rectangle<int> bounds;
};

// Turns a name from the case table into the live component. Names used in the table need a branch
// here, as any other name gives nullptr.
juce::Component* componentNamed (NVZarvelAudioProcessorEditor& e, const juce::String& name)
{
    if (name == "burgerButton")
        return EditorTestAccess::presetButtons (e)[0];
    if (name == "nextButton")
        return EditorTestAccess::presetButtons (e)[3];
    if (name == "presetDropdown")
        return &EditorTestAccess::presetList (e);
    if (name == "gainSlider")
        return EditorTestAccess::sliders (e)[0];
    if (name == "ceilingSlider")
        return EditorTestAccess::sliders (e)[1];
    if (name == "ceilingValueLabel")
        return EditorTestAccess::valueLabels (e)[1];
    if (name == "modeLabel")
        return &EditorTestAccess::modeLabel (e);
    // The digits at the end select the button, so "modeButton4" gives index 4.
    if (name.startsWith ("modeButton"))
        return &EditorTestAccess::modeButton (e, name.getTrailingIntValue());
    return nullptr;
}

// One resize and everything expected after it. Sizes and bounds are in window pixels.
struct Case
{
    juce::Point<int> asked; // the size the host or the user asks for
    juce::Point<int> size; // what the window takes
    // The scale is the smaller of width / 960 and height / 540: 1200 x 600 gives 1.25 and 1.111,
    // so 1.111 wins. The fonts are 13 and 11 times that.
    float scale, labelFont, modeFont;
    // The viewport is the scaled design area, centred in the window. At 1200 x 600 it is 1066.67
    // wide, which leaves (1200 - 1066.67) / 2 = 66.67 as the horizontal offset.
    PerspectiveCamera camera;
    // Only the components listed are compared, and the list may be empty.
    std::vector<Expected> components;
    // Fits only sizes whose scale is 1, where components move without changing size.
    std::optional<juce::Point<int>> shiftFromDesign = {}; // every component moved this far from its place at 960 x 540
};

std::map<juce::Component*, juce::Rectangle<int>> allBounds (NVZarvelAudioProcessorEditor& e)
{
    std::map<juce::Component*, juce::Rectangle<int>> bounds;
    for (auto* child : e.getChildren())
        bounds[child] = child->getBounds();
    return bounds;
}
} // namespace

TEST (WindowLayout, PlacesEverythingByTheDesignToPixelRuleAtEverySize)
{
    // Declared before the window, so it exists when the window is built and is destroyed after it.
    SyntheticPictures pictures;
    Window window;
    auto& editor = *window.editor;
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 960, 540)) << "opens at the design size";
    // Taken before the first resize, as the shifted cases are measured against these bounds.
    const auto atDesignSize = allBounds (editor);

    const Case cases[] = {
        { { 960, 540 }, { 960, 540 }, 1.0f, 13.0f, 11.0f, { 960.0f, 540.0f, 1333.3334f, 0.0f, 0.0f }, { { "burgerButton", { 345, 38, 23, 23 } }, { "presetDropdown", { 390, 38, 180, 23 } }, { "nextButton", { 593, 38, 23, 23 } }, { "gainSlider", { 368, 197, 222, 214 } }, { "modeButton0", { 437, 468, 14, 14 } }, { "modeButton4", { 508, 468, 14, 14 } }, { "modeLabel", { 425, 452, 110, 12 } } } },
        { { 480, 270 }, { 480, 270 }, 0.5f, 6.5f, 5.5f, { 480.0f, 270.0f, 666.6667f, 0.0f, 0.0f }, { { "burgerButton", { 172, 19, 11, 11 } }, { "gainSlider", { 184, 99, 111, 107 } }, { "modeButton2", { 236, 234, 7, 7 } } } },
        { { 3840, 2160 }, { 3840, 2160 }, 4.0f, 52.0f, 44.0f, { 3840.0f, 2160.0f, 5333.3335f, 0.0f, 0.0f }, { { "ceilingSlider", { 745, 1643, 280, 280 } }, { "ceilingValueLabel", { 746, 1547, 280, 80 } } } },
        { { 1000, 540 }, { 1000, 540 }, 1.0f, 13.0f, 11.0f, { 960.0f, 540.0f, 1333.3334f, 20.0f, 0.0f }, {}, juce::Point<int> (20, 0) },
        { { 961, 541 }, { 961, 541 }, 961.0f / 960.0f, 13.0f * 961.0f / 960.0f, 11.0f * 961.0f / 960.0f, { 961.0f, 540.5625f, 1334.7222f, 0.0f, 0.21875f }, { { "burgerButton", { 345, 38, 23, 23 } } } },
        { { 1200, 600 }, { 1200, 600 }, 600.0f / 540.0f, 13.0f * 600.0f / 540.0f, 11.0f * 600.0f / 540.0f, { 1066.6667f, 600.0f, 1481.4814f, 66.66667f, 0.0f }, { { "gainSlider", { 474, 219, 247, 238 } } } },
        { { 960, 1080 }, { 960, 1080 }, 1.0f, 13.0f, 11.0f, { 960.0f, 540.0f, 1333.3334f, 0.0f, 270.0f }, {}, juce::Point<int> (0, 270) },
        // Held at the limits, whatever the aspect ratio.
        { { 400, 200 }, { 480, 270 }, 0.5f, 6.5f, 5.5f, { 480.0f, 270.0f, 666.6667f, 0.0f, 0.0f }, { { "burgerButton", { 172, 19, 11, 11 } } } },
        { { 5000, 3000 }, { 3840, 2160 }, 4.0f, 52.0f, 44.0f, { 3840.0f, 2160.0f, 5333.3335f, 0.0f, 0.0f }, {} },
        { { 500, 3000 }, { 500, 2160 }, 500.0f / 960.0f, 13.0f * 500.0f / 960.0f, 11.0f * 500.0f / 960.0f, { 500.0f, 281.25f, 694.4445f, 0.0f, 939.375f }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "asked " << c.asked.x << " x " << c.asked.y);
        // Goes through the constrainer, which applies the size limits, as a resize by the bottom
        // and right edges. Each axis is held separately: 500 x 3000 becomes 500 x 2160. All cases
        // use one editor, so each starts from the size the last one left.
        editor.getConstrainer()->setBoundsForComponent (&editor, { 0, 0, c.asked.x, c.asked.y }, false, false, true, true);
        // Asserted because every value checked below follows from the size.
        ASSERT_EQ (editor.getWidth(), c.size.x);
        ASSERT_EQ (editor.getHeight(), c.size.y);

        const auto& camera = EditorTestAccess::camera (editor);
        EXPECT_FLOAT_EQ (camera.viewportWidth, c.camera.viewportWidth);
        EXPECT_FLOAT_EQ (camera.viewportHeight, c.camera.viewportHeight);
        EXPECT_FLOAT_EQ (camera.focalLength, c.camera.focalLength);
        // Offsets keep their fractions, as single-precision differences give them.
        EXPECT_NEAR (camera.offsetX, c.camera.offsetX, 1.0e-4f);
        EXPECT_NEAR (camera.offsetY, c.camera.offsetY, 1.0e-4f);

        for (auto* label : EditorTestAccess::valueLabels (editor))
            EXPECT_FLOAT_EQ (label->getFont().getHeight(), c.labelFont);
        EXPECT_FLOAT_EQ (EditorTestAccess::modeLabel (editor).getFont().getHeight(), c.modeFont);
        // Casting to a reference throws if the list has another look-and-feel, so a wrong type
        // fails the test here.
        EXPECT_FLOAT_EQ (dynamic_cast<PresetDropdownLookAndFeel&> (EditorTestAccess::presetList (editor).getLookAndFeel()).scale, c.scale);

        for (const auto& expected : c.components)
            EXPECT_EQ (componentNamed (editor, expected.component)->getBounds(), expected.bounds) << expected.component;

        if (c.shiftFromDesign)
        {
            // The resizer is the last child and is left out because it stays in the window's
            // corner. At 1000 x 540 the corner moves by 40 pixels, but the centred design by only
            // 20.
            const auto* resizer = editor.getChildComponent (editor.getNumChildComponents() - 1);
            for (const auto& [child, bounds] : atDesignSize)
            {
                if (child != resizer)
                {
                    EXPECT_EQ (child->getBounds(), bounds + *c.shiftFromDesign) << child->getName();
                }
            }
        }
    }
}

// JUCE paints children from index 0 upwards, so a later child lies over an earlier one and gets
// the mouse first where they overlap.
TEST (WindowLayout, ChildrenLieInTheirDrawingOrder)
{
    SyntheticPictures pictures;
    Window window;
    auto& e = *window.editor;
    const auto sliders = EditorTestAccess::sliders (e);
    const auto labels = EditorTestAccess::valueLabels (e);
    const auto buttons = EditorTestAccess::presetButtons (e);

    // The preset list sits between the second and third buttons.
    std::vector<juce::Component*> expected { buttons[0], buttons[1], &EditorTestAccess::presetList (e), buttons[2], buttons[3] };
    for (size_t i = 0; i < 5; ++i)
    {
        expected.push_back (sliders[i]);
        expected.push_back (labels[i]);
    }
    expected.push_back (&EditorTestAccess::airToggle (e));
    expected.push_back (&EditorTestAccess::truePeakToggle (e));
    for (int i = 0; i < 5; ++i)
        expected.push_back (&EditorTestAccess::modeButton (e, i));
    expected.push_back (&EditorTestAccess::modeLabel (e));

    // At least, not exactly, this many: further children such as the resizer may follow the listed
    // ones.
    ASSERT_GE (e.getNumChildComponents(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (e.getChildComponent ((int) i), expected[i]) << "child " << i;

    // Transparent mouse areas over the painted art; mode buttons all but invisible.
    for (auto* slider : sliders)
        EXPECT_EQ (slider->getAlpha(), 0.0f);
    EXPECT_EQ (EditorTestAccess::truePeakToggle (e).getAlpha(), 0.0f);
    EXPECT_EQ (EditorTestAccess::airToggle (e).getAlpha(), 0.0f);
    // JUCE keeps a component's alpha in eight bits, so 0.01 is stored as 3 / 255 = 0.0118; the
    // tolerance allows for that.
    EXPECT_NEAR (EditorTestAccess::modeButton (e, 0).getAlpha(), 0.01f, 0.002f);
    EXPECT_TRUE (e.isResizable());
    // A stopped juce::Timer reports an interval of 0.
    EXPECT_EQ (EditorTestAccess::timerInterval (e), 0) << "stopped by the test";
}
