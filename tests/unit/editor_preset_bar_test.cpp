// The preset bar: previous and next, the list, Reset, the menu and its web pages, and the steps behind the
// load and save dialogs, run here without a dialog.
#include "editor_window.h"
#include "engine/Parameters.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

using namespace editor_window;

namespace
{

// Reads the parameters in the order of allParameterIDs, so two snapshots can be compared element
// by element.
std::vector<float> values (NVZarvelAudioProcessor& processor)
{
    std::vector<float> v;
    for (auto* id : allParameterIDs)
        v.push_back (parameterValue (processor, *id));
    return v;
}

// Away from every default, and from every factory preset.
void moveEveryParameter (NVZarvelAudioProcessor& processor)
{
    // Lookahead 17 also serves as a marker: a test that still reads 17 after picking a preset
    // knows it was not applied.
    const std::pair<const juce::String*, float> moved[] = { { &gainID, -7 }, { &ceilingID, -4 }, { &releaseID, 21 }, { &attackID, 33 }, { &lookaheadID, 17 }, { &airID, 0 }, { &truePeakID, 0 }, { &modeID, 4 } };
    for (const auto& [id, value] : moved)
        setParameter (processor, *id, value);
}

// Sets just two parameters. Gain 5.5 tells the tests that a load happened, and mode 2 is the one
// whose label reads "Warm".
const juce::String validPreset = "<PARAMETERS><PARAM id=\"gain\" value=\"5.5\"/><PARAM id=\"mode\" value=\"2.0\"/></PARAMETERS>";
} // namespace

// The window inside a host's frame, so that it is showing, with a home of its own for the preset folder.
class PresetBar : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.isReady()); }

    void TearDown() override
    {
        // The frame goes first because it was built around the window's editor. Running the loop
        // afterwards delivers messages still queued, so that they do not land in the next test.
        frame.reset();
        window.reset();
        runMessageLoopOnce();
    }

    NVZarvelAudioProcessorEditor& editor() { return *window->editor; }
    juce::ComboBox& list() { return EditorTestAccess::presetList (editor()); }
    PresetManager& manager() { return EditorTestAccess::presetManager (editor()); }
    // Index 0 is the button the menu opens from; 2 and 3 step to the previous and next preset.
    juce::TextButton& button (int i) { return *EditorTestAccess::presetButtons (editor())[(size_t) i]; }
    juce::TextButton& previous() { return button (2); }
    juce::TextButton& next() { return button (3); }

    void click (juce::TextButton& b)
    {
        // triggerClick just posts the click. The handler runs inside runMessageLoopOnce, so
        // callers see its effect on return.
        b.triggerClick();
        runMessageLoopOnce();
        EXPECT_FALSE (b.getToggleState());
    }

    // Members are built in this order, before SetUp runs: home comes ahead of the window so that
    // it is in place when the window opens, and the frame comes last because it takes the editor.
    testing_support::TemporaryHome home;
    SyntheticPictures pictures;
    std::unique_ptr<Window> window = std::make_unique<Window>();
    std::unique_ptr<HostFrame> frame = std::make_unique<HostFrame> (*window->editor);
};

TEST_F (PresetBar, PreviousAndNextStepThroughTheBankAndRoundThroughDefault)
{
    ASSERT_TRUE (editor().isShowing());

    struct Step
    {
        int startIndex; // -1: the Default position
        bool forward;
        const char* name;
        int index;
        int selectedId; // 0: no item
    };
    // An item's id is the preset index plus 2, as id 1 belongs to "Load Custom Preset...": index
    // 249 has id 251. Default is position -1 and has no item. Stepping wraps forwards but not
    // backwards: next from 249 gives Default, while previous from Default stays there.
    const Step steps[] = {
        { -1, true, "1. Pop Very Soft Air TP", 0, 2 },
        { -1, false, "Default", -1, 0 },
        { 0, false, "Default", -1, 0 },
        { 1, false, "1. Pop Very Soft Air TP", 0, 2 },
        { 248, true, "250. Mastering Very Loud TP", 249, 251 },
        { 249, true, "Default", -1, 0 },
        { 249, false, "249. Mastering Loud TP", 248, 250 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.forward ? "next" : "previous") + " from " + juce::String (s.startIndex));
        if (s.startIndex < 0)
            manager().loadDefaultPreset();
        else
            manager().loadFactoryPreset (s.startIndex);

        click (s.forward ? next() : previous());

        EXPECT_EQ (manager().getCurrentPresetName(), s.name);
        EXPECT_EQ (manager().getCurrentPresetIndex(), s.index);
        EXPECT_EQ (list().getText(), s.name);
        EXPECT_EQ (list().getSelectedId(), s.selectedId);
    }

    // From the last preset next goes to Default and on to the first again.
    manager().loadFactoryPreset (249);
    click (next());
    click (next());
    EXPECT_EQ (list().getText(), "1. Pop Very Soft Air TP");
    // The lookahead value shows that the preset's parameters came along with its name.
    EXPECT_EQ (parameterValue (window->processor, lookaheadID), 8.0f);
}

TEST_F (PresetBar, AWindowOpenedOnAFactoryNameStartsFromDefault)
{
    // The processor keeps the preset name while the editor is replaced, so the new list shows "37.
    // Rock Soft" with id 36 + 2 = 38. The position is not recovered from that name: it starts at
    // Default, and next goes to index 0 instead of 37.
    manager().loadFactoryPreset (36);
    frame.reset();
    window->editor.reset();
    window->editor = std::make_unique<NVZarvelAudioProcessorEditor> (window->processor, window->processor.apvts);
    frame = std::make_unique<HostFrame> (*window->editor);

    EXPECT_EQ (list().getText(), "37. Rock Soft");
    EXPECT_EQ (list().getSelectedId(), 38);
    click (next());
    EXPECT_EQ (list().getText(), "1. Pop Very Soft Air TP");
}

TEST_F (PresetBar, PickingAnItemAppliesItsPresetOnce)
{
    for (auto [id, index] : { std::pair { 2, 0 }, { 251, 249 }, { 38, 36 } })
    {
        SCOPED_TRACE (id);
        moveEveryParameter (window->processor);
        // sendNotificationSync runs the list's change handler before returning, so the checks can
        // follow directly.
        list().setSelectedId (id, juce::sendNotificationSync);

        EXPECT_EQ (manager().getCurrentPresetIndex(), index);
        EXPECT_EQ (list().getText(), manager().getFactoryPresetNames()[index]);
        EXPECT_NE (parameterValue (window->processor, lookaheadID), 17.0f);
        runMessageLoopOnce(); // the posted re-layout
    }

    // The item already selected sends no change: the preset is not applied again.
    setParameter (window->processor, gainID, -7.0f);
    list().setSelectedId (38, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (window->processor, gainID), -7.0f);
}

TEST_F (PresetBar, ResetSetsEveryDefaultAndShowsDefaultKeepingTheRow)
{
    // An untouched processor supplies the defaults, so none are spelled out here.
    NVZarvelAudioProcessor reference;
    manager().loadFactoryPreset (36);
    editor().updatePresetDropdownText();
    moveEveryParameter (window->processor);

    EditorTestAccess::runMenuAction (&editor(), 1);

    EXPECT_EQ (values (window->processor), values (reference));
    EXPECT_EQ (window->processor.gainDb.load(), 0.0f);
    // Reset changes the parameters at once but posts the change of name, so the old name stays
    // until the loop runs.
    EXPECT_EQ (list().getText(), "37. Rock Soft") << "the name follows in a step of its own";
    runMessageLoopOnce();
    EXPECT_EQ (list().getText(), "Default");
    EXPECT_EQ (list().getSelectedId(), 0);
    EXPECT_EQ (window->processor.getPresetName(), "Default");
    // Unlike loadDefaultPreset, which goes to position -1, Reset leaves the position at 36, and
    // next continues with index 37.
    EXPECT_EQ (manager().getCurrentPresetIndex(), 36);
    click (next());
    EXPECT_EQ (list().getText(), "38. Rock Medium");
}

TEST_F (PresetBar, MenuHasItsFiveItemsAndRowsThatScaleWithTheWindow)
{
    std::vector<std::pair<int, juce::String>> items;
    const auto menu = EditorTestAccess::burgerMenu (editor());
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.emplace_back (item.isSeparator ? -1 : item.itemID, item.text);
        EXPECT_TRUE (item.isSeparator || item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        EXPECT_EQ (item.subMenu, nullptr);
    }
    const std::vector<std::pair<int, juce::String>> expected = { { 1, "Reset" }, { -1, "" }, { 2, "Save Preset" }, { 3, "Load Preset" }, { -1, "" }, { 4, "Manual" }, { 5, "Help" } };
    EXPECT_EQ (items, expected);

    // The row height is 25 * width / 960, rounded: 3840 gives 4 * 25 = 100, and 480 gives 12.5,
    // which rounds to the even 12.
    for (auto [width, height, rowHeight] : { std::tuple { 960, 540, 25 }, { 480, 270, 12 }, { 1920, 1080, 50 }, { 3840, 2160, 100 } })
    {
        SCOPED_TRACE (width);
        editor().setSize (width, height);
        const auto options = EditorTestAccess::burgerMenuOptions (editor());
        EXPECT_EQ (options.getStandardItemHeight(), rowHeight);
        EXPECT_EQ (options.getTargetComponent(), &button (0));
    }
}

TEST_F (PresetBar, MenuResultsForAClosedOrHiddenWindowDoNothing)
{
    // Moved off the defaults so that a Reset getting through would change the values.
    moveEveryParameter (window->processor);
    const auto before = values (window->processor);
    const auto name = window->processor.getPresetName();

    // Results 2 and 3 would open a dialog and 4 and 5 a browser: this process has neither a display
    // nor a browser, so doing anything would show.
    for (int result = 0; result <= 6; ++result)
    {
        // The range covers a dismissed menu (0), the five items, and 6, which no item uses.
        SCOPED_TRACE (result);
        editor().setVisible (false);
        EditorTestAccess::runMenuAction (&editor(), result);
        EditorTestAccess::resetAllParameters (editor());
        // The loop runs while the window is still hidden, so a step posted by either call is
        // delivered in that state.
        runMessageLoopOnce();
        editor().setVisible (true);

        // An empty SafePointer is what a callback finds once its window has been deleted.
        const juce::Component::SafePointer<NVZarvelAudioProcessorEditor> gone;
        EditorTestAccess::runMenuAction (gone, result);
    }

    EditorTestAccess::runMenuAction (&editor(), 0); // dismissed
    runMessageLoopOnce();

    EXPECT_EQ (values (window->processor), before);
    EXPECT_EQ (window->processor.getPresetName(), name);
    EXPECT_EQ (list().getText(), "Default");
}

TEST_F (PresetBar, AResetNameStepQueuedForAClosedWindowDoesNothing)
{
    manager().setCurrentPresetName ("Mine");
    // The name step is queued here, and the editor is deleted before the loop delivers it. If the
    // step still reached the processor, "Mine" would become "Default".
    EditorTestAccess::resetAllParameters (editor());
    frame.reset();
    window->editor.reset();
    runMessageLoopOnce();
    EXPECT_EQ (window->processor.getPresetName(), "Mine");
}

TEST_F (PresetBar, ManualAndHelpOpenTheMakersPagesInTheBrowser)
{
    // A browser that writes down what it was asked to open.
    const auto bin = home.home.getChildFile ("bin");
    const auto record = home.home.getChildFile ("opened.txt");
    ASSERT_TRUE (bin.createDirectory());
    const auto stub = bin.getChildFile ("xdg-open");
    // Written without a byte order mark and with plain \n line ends: the system knows a script by
    // "#!" as its first bytes, and a carriage return would become part of the interpreter's name.
    // Each call appends its arguments as one line.
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));
    const juce::String path (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    const auto before = values (window->processor);
    const auto lines = [&record]
    { return juce::StringArray::fromLines (record.loadFileAsString().trimEnd()); };

    EditorTestAccess::runMenuAction (&editor(), 4);
    // Waiting for the newline avoids reading a half-written line. Finishing the first page before
    // asking for the second fixes the order of the two lines, which separate processes write.
    const auto first = runMessageLoopUntil ([&]
                                            { return record.existsAsFile() && record.loadFileAsString().endsWith ("\n"); });
    EditorTestAccess::runMenuAction (&editor(), 5);
    const auto second = runMessageLoopUntil ([&]
                                             { return lines().size() >= 2; });
    ::setenv ("PATH", path.toRawUTF8(), 1);

    // PATH is already restored at this point, because a failing ASSERT leaves the test at once.
    ASSERT_TRUE (first && second) << record.loadFileAsString();
    EXPECT_EQ (lines(), juce::StringArray ({ "https://norvane.com/zarvel/manual", "https://norvane.com/contact" }));
    EXPECT_EQ (values (window->processor), before);
    EXPECT_EQ (list().getText(), "Default");
}

TEST_F (PresetBar, LoadingStepLoadsAcceptedFilesAndShowsTheCurrentName)
{
    const auto folder = home.home.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = [&folder] (const char* name, const juce::String& text)
    {
        const auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    };
    ASSERT_TRUE (folder.getChildFile ("Folder.zrv").createDirectory());

    struct Case
    {
        const char* what;
        juce::File chosen;
        const char* listShows; // after a start from the list
        bool loads;
    };
    // A choice refused for its kind, size or extension leaves the list on the entry that started
    // the load; a file with unusable content puts the current name back. Upper-case .ZRV is
    // accepted. The loading case has to stay last, since after it the current name is "Bright",
    // not "Default".
    const Case cases[] = {
        { "cancelled", juce::File(), "Load Custom Preset...", false },
        { "a folder", folder.getChildFile ("Folder.zrv"), "Load Custom Preset...", false },
        { "0 bytes", file ("Empty.zrv", {}), "Load Custom Preset...", false },
        { "Bright.xml", file ("Bright.xml", validPreset), "Load Custom Preset...", false },
        { "Broken.zrv", file ("Broken.zrv", "hello"), "Default", false },
        { "root PRESET", file ("Other.zrv", validPreset.replace ("PARAMETERS", "PRESET")), "Default", false },
        { "Bright.ZRV", file ("Bright.ZRV", validPreset), "Bright", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setParameter (window->processor, gainID, -1.0f);
        // Id 1 is "Load Custom Preset..."; selected without notification, it is shown but starts
        // no load of its own.
        list().setSelectedId (1, juce::dontSendNotification);
        const auto folderBefore = manager().getPresetDirectory();

        EditorTestAccess::loadChosenPreset (&editor(), c.chosen);

        EXPECT_EQ (list().getText(), c.listShows);
        EXPECT_EQ (parameterValue (window->processor, gainID), c.loads ? 5.5f : -1.0f);
        EXPECT_EQ (manager().getPresetDirectory(), c.loads ? folder : folderBefore);
        runMessageLoopOnce(); // the re-layout after a load
    }
    EXPECT_EQ (EditorTestAccess::modeLabel (editor()).getText(), "Warm");
}

TEST_F (PresetBar, SavingStepWritesTheWholeChosenNameAndCancelWritesNothing)
{
    const auto folder = home.home.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory());

    // An empty File stands for a cancelled dialog.
    EditorTestAccess::saveChosenPreset (&editor(), juce::File());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (list().getText(), "Default");

    setParameter (window->processor, gainID, 3.0f);
    // The dot matters: ".5" must not be taken for an extension. Replacing it would write "Vocal
    // 1.zrv" instead of "Vocal 1.5.zrv".
    EditorTestAccess::saveChosenPreset (&editor(), folder.getChildFile ("Vocal 1.5"));
    const auto written = folder.getChildFile ("Vocal 1.5.zrv");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (list().getText(), "Vocal 1.5");
    EXPECT_EQ (manager().getPresetDirectory(), folder);

    // What was written loads back into another instance.
    NVZarvelAudioProcessor other;
    PresetManager otherManager (other);
    otherManager.loadPresetFromFile (written);
    EXPECT_EQ (values (other), values (window->processor));
}

TEST_F (PresetBar, StepsForAClosedOrHiddenWindowOnlyFreeTheirDialog)
{
    const auto folder = home.home.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory());
    const auto preset = folder.getChildFile ("Bright.zrv");
    preset.replaceWithText (validPreset);
    const auto before = values (window->processor);

    editor().setVisible (false);
    EditorTestAccess::loadChosenPreset (&editor(), preset);
    EditorTestAccess::saveChosenPreset (&editor(), folder.getChildFile ("Hidden"));
    editor().setVisible (true);

    const juce::Component::SafePointer<NVZarvelAudioProcessorEditor> gone;
    EditorTestAccess::loadChosenPreset (gone, preset);
    EditorTestAccess::saveChosenPreset (gone, folder.getChildFile ("Gone"));

    // A load that got through would have set gain to 5.5.
    EXPECT_EQ (values (window->processor), before);
    // The one file is Bright.zrv, written above; saving "Hidden" or "Gone" would raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (manager().getCurrentPresetName(), "Default");
}
