#pragma once

// The plug-in window in the tests: reach into its controls, tick its timer, paint it, and stand
// synthetic pictures in for the embedded ones.
#include "ArtLayout.h"
#include "BinaryData.h"
#include "editor/PluginEditor.h"

#include <memory>

struct EditorTestAccess
{
    using Editor = NVZarvelAudioProcessorEditor;

    static void tick (Editor& e) { e.timerCallback(); }
    static void stopTimer (Editor& e) { e.stopTimer(); }
    static bool isTimerRunning (Editor& e) { return e.isTimerRunning(); }
    static int timerInterval (Editor& e) { return e.getTimerInterval(); }
    static void parameterChanged (Editor& e, const juce::String& id, float value) { e.parameterChanged (id, value); }

    static std::array<juce::Slider*, 5> sliders (Editor& e) { return { &e.gainSlider, &e.ceilingSlider, &e.releaseSlider, &e.attackSlider, &e.lookaheadSlider }; }
    static std::array<juce::Label*, 5> valueLabels (Editor& e) { return { &e.gainValueLabel, &e.ceilingValueLabel, &e.releaseValueLabel, &e.attackValueLabel, &e.lookaheadValueLabel }; }
    static juce::ToggleButton& truePeakToggle (Editor& e) { return e.truePeakToggle; }
    static juce::ToggleButton& airToggle (Editor& e) { return e.airToggle; }
    static FilmstripToggleLookAndFeel& truePeakLook (Editor& e) { return e.truePeakToggleLookAndFeel; }
    static FilmstripToggleLookAndFeel& airLook (Editor& e) { return e.airToggleLookAndFeel; }
    static juce::TextButton& modeButton (Editor& e, int i) { return e.modeButtons[(size_t) i]; }
    static juce::Label& modeLabel (Editor& e) { return e.modeLabel; }
    static int selectedMode (Editor& e) { return e.selectedModeIndex; }
    static std::array<VUMeterBar, 7>& bars (Editor& e) { return e.meterBars; }
    static const PerspectiveCamera& camera (Editor& e) { return e.camera; }
    static juce::ComboBox& presetList (Editor& e) { return e.presetDropdown; }
    static std::array<juce::TextButton*, 4> presetButtons (Editor& e) { return { &e.burgerButton, &e.saveButton, &e.previousButton, &e.nextButton }; }
    static void setPaintsAsDesigned (Editor& e, bool designed) { e.paintsAsDesigned = designed; }
    static PresetManager& presetManager (Editor& e) { return *e.presetManager; }
    static juce::PopupMenu burgerMenu (Editor& e) { return e.createBurgerMenu(); }
    static juce::PopupMenu::Options burgerMenuOptions (Editor& e) { return e.burgerMenuOptions(); }
    static void runMenuAction (juce::Component::SafePointer<Editor> e, int result) { Editor::runMenuAction (e, result); }
    static void resetAllParameters (Editor& e) { e.resetAllParameters(); }
    static void loadCustomPreset (Editor& e) { e.loadCustomPreset(); }
    static void onPresetSaveClicked (Editor& e) { e.onPresetSaveClicked(); }
    static void loadChosenPreset (juce::Component::SafePointer<Editor> e, const juce::File& file) { Editor::loadChosenPreset (e, dialog(), file); }
    static void saveChosenPreset (juce::Component::SafePointer<Editor> e, const juce::File& file) { Editor::saveChosenPreset (e, dialog(), file); }
    static std::unique_ptr<juce::FileChooser> dialog() { return std::make_unique<juce::FileChooser> ("Test", juce::File(), "*.zrv", true, false, nullptr); }
    static std::array<juce::Rectangle<int>, 4> meterRegions (Editor& e)
    {
        if (e.backgroundLayers == nullptr)
            return {};
        const auto& r = e.backgroundLayers->meterRegions;
        return { r[0].area, r[1].area, r[2].area, r[3].area };
    }
};

namespace editor_window
{
/** The whole window, children included, painted by the software renderer. */
inline juce::Image paintWindow (juce::Component& editor, juce::Image::PixelFormat format = juce::Image::RGB)
{
    juce::Image image (format, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

inline juce::int64 cacheKey (const void* data) { return (juce::int64) (juce::pointer_sized_int) data; }

/** A colour that names a frame: red and green carry the frame number, blue the strip. */
inline juce::Colour frameColour (int strip, int frame) { return juce::Colour ((juce::uint8) (frame * 2), (juce::uint8) (255 - frame), (juce::uint8) (40 + strip * 20)); }

/** Reads frameColour back: the frame, or -1 when the colour names no frame of that strip. */
inline int frameOf (juce::Colour c, int strip)
{
    const auto frame = (int) c.getRed() / 2;
    const auto exact = c.getRed() % 2 == 0 && c.getGreen() == 255 - frame && c.getBlue() == 40 + strip * 20;
    return exact ? frame : -1;
}

enum Strip
{
    gainStrip,
    ceilingStrip,
    releaseStrip,
    attackStrip,
    lookaheadStrip,
    truePeakStrip,
    airStrip,
    modeStrip
};

const juce::Colour syntheticFront { 0xff506070 };

/** Stands small synthetic pictures in for the embedded ones, through the image cache that the window
    looks in first: strips whose frame k is filled with frameColour (strip, k), and a front (when asked
    for) that is opaque except in the artwork's four meter windows. Taken out again at the end.
*/
class SyntheticPictures
{
public:
    explicit SyntheticPictures (bool withFront = true)
    {
        const auto gainParts = artlayout::knobFrameCount / 4;
        const std::pair<const char*, int> gain[] = { { BinaryData::Knob_Movement__Gain_part0_png, 0 }, { BinaryData::Knob_Movement__Gain_part1_png, 1 }, { BinaryData::Knob_Movement__Gain_part2_png, 2 }, { BinaryData::Knob_Movement__Gain_part3_png, 3 } };
        for (auto [data, part] : gain)
            add (data, strip (gainStrip, gainParts, part * gainParts));

        add (BinaryData::Knob_Movement__Ceiling_png, strip (ceilingStrip, artlayout::knobFrameCount, 0));
        add (BinaryData::Knob_Movement__Release_png, strip (releaseStrip, artlayout::knobFrameCount, 0));
        add (BinaryData::Knob_Movement__Attack_png, strip (attackStrip, artlayout::knobFrameCount, 0));
        add (BinaryData::Knob_Movement__Lookahead_png, strip (lookaheadStrip, artlayout::knobFrameCount, 0));
        add (BinaryData::Vertical_Toggle_Movement__True_Peak_png, strip (truePeakStrip, artlayout::toggleFrameCount, 0));
        add (BinaryData::Vertical_Toggle_Movement__Air_png, strip (airStrip, artlayout::toggleFrameCount, 0));
        add (BinaryData::Mode_Movement_png, strip (modeStrip, artlayout::modeFrameCount, 0));

        if (withFront)
            add (BinaryData::Zarvel_Base_Image_png, front());
    }

    SyntheticPictures (const SyntheticPictures&) = delete;
    SyntheticPictures& operator= (const SyntheticPictures&) = delete;

    ~SyntheticPictures()
    {
        held.clear();
        juce::ImageCache::releaseUnusedImages();
    }

    static juce::Image front()
    {
        // At one pixel per design unit: the window scales it like the real one.
        juce::Image image (juce::Image::ARGB, (int) artlayout::designWidth, (int) artlayout::designHeight, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), syntheticFront);
        for (const auto& w : { artlayout::meterWindows::rms, artlayout::meterWindows::truePeak, artlayout::meterWindows::gainReduction, artlayout::meterWindows::loudness })
            image.clear (juce::Rectangle<float> (w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0).getSmallestIntegerContainer(), juce::Colours::transparentBlack);
        return image;
    }

private:
    // A knob frame, like the real ones, is clear but for its middle (where the knob turns), so that it
    // covers no meter window; switch and mode frames are solid.
    static juce::Image strip (int which, int frames, int firstFrame)
    {
        constexpr int frameWidth = 8, frameHeight = 4;
        const auto knob = which <= lookaheadStrip;
        juce::Image image (juce::Image::ARGB, frameWidth, frameHeight * frames, true, juce::SoftwareImageType());
        for (int k = 0; k < frames; ++k)
        {
            const juce::Rectangle<int> frame (0, k * frameHeight, frameWidth, frameHeight);
            image.clear (knob ? frame.reduced (frameWidth / 4, 0) : frame, frameColour (which, firstFrame + k));
        }
        return image;
    }

    void add (const void* data, const juce::Image& image)
    {
        juce::ImageCache::addImageToCache (image, cacheKey (data));
        held.push_back (image);
    }

    std::vector<juce::Image> held;
};

/** A window system's window that needs no display: enough for a component on it to be showing. */
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int flags)
        : juce::ComponentPeer (c, flags)
    {
    }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool shouldBe) override { minimised = shouldBe; }
    bool isMinimised() const override { return minimised; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
    bool minimised = false;
};

/** The host's window around the plug-in's, so that the plug-in's window is showing: on a headless peer,
    or with `onScreen` on the X display's own.
*/
class HostFrame : public juce::Component
{
public:
    explicit HostFrame (juce::Component& content, bool onScreen = false)
        : headless (! onScreen)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        setVisible (true);
        addToDesktop (0);
    }

    ~HostFrame() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

private:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* native) override
    {
        return headless ? new HeadlessPeer (*this, styleFlags) : juce::Component::createNewPeer (styleFlags, native);
    }

    bool headless;
};

/** Sets a parameter to a plain value as the host does, with notification. */
inline void setParameter (NVZarvelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameterToDefault (NVZarvelAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    setParameter (processor, id, parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

inline float parameterValue (NVZarvelAudioProcessor& processor, const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

/** A processor with its window, shown as a host shows it (but on no screen). With `ticking` false the
    window's timer is stopped, so that a test runs its ticks itself.
*/
struct Window
{
    explicit Window (bool ticking = false)
        : editor (std::make_unique<NVZarvelAudioProcessorEditor> (processor, processor.apvts))
    {
        editor->setVisible (true);
        if (! ticking)
            EditorTestAccess::stopTimer (*editor);
    }

    NVZarvelAudioProcessor processor;
    std::unique_ptr<NVZarvelAudioProcessorEditor> editor;
};
} // namespace editor_window

namespace juce
{
// The framework's own step of its message loop on Linux (runDispatchLoopUntil needs modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_window
{
/** Delivers every message waiting on the message thread's queue: one pass of the message loop. */
inline void runMessageLoopOnce()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Keeps the message loop turning until the condition holds or the time is up; true when it held. */
template <typename Condition>
bool runMessageLoopUntil (Condition condition, int milliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

/** What a screen shows of the window: painted whole once, then only where the window asked to be
    repainted, as a host's window system does it.
*/
class Screen
{
public:
    Screen (juce::Component& componentToShow, juce::Image::PixelFormat format = juce::Image::RGB)
        : component (componentToShow)
        , imageFormat (format)
    {
        image = paintWindow (component, imageFormat);
        record();
    }

    ~Screen() { component.setCachedComponentImage (nullptr); }

    /** Paints what has been asked for since the last update (everything after a resize). */
    void update()
    {
        const auto dirty = *asked;
        component.setCachedComponentImage (nullptr);

        if (image.getBounds() != component.getLocalBounds())
        {
            image = paintWindow (component, imageFormat);
        }
        else if (! dirty.isEmpty())
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty);
            component.paintEntireComponent (g, true);
        }

        record();
    }

    const juce::Image& picture() const { return image; }
    const juce::RectangleList<int>& askedFor() const { return *asked; }

private:
    // Stands where a rendering cache would, to hear every repaint the window and its children ask for.
    struct RepaintLog : juce::CachedComponentImage
    {
        RepaintLog (juce::Component& c, std::shared_ptr<juce::RectangleList<int>> a)
            : owner (c)
            , areas (std::move (a))
        {
        }
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas->add (owner.getLocalBounds());
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas->add (area);
            return true;
        }
        void releaseResources() override {}

        juce::Component& owner;
        std::shared_ptr<juce::RectangleList<int>> areas;
    };

    void record()
    {
        asked = std::make_shared<juce::RectangleList<int>>();
        component.setCachedComponentImage (new RepaintLog (component, asked));
        asked->clear();
    }

    juce::Component& component;
    juce::Image::PixelFormat imageFormat;
    juce::Image image;
    std::shared_ptr<juce::RectangleList<int>> asked;
};
} // namespace editor_window
