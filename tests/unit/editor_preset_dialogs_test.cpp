// The load and save dialogs as the user meets them: JUCE's own file dialog (this system has neither zenity
// nor kdialog), driven in this process. They need an X display: ctest runs them under Xvfb.
#include "editor_window.h"
#include "engine/Parameters.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace editor_window;

namespace
{
template <typename Type>
Type* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = dynamic_cast<Type*> (desktop.getComponent (i)))
            return found;
    return nullptr;
}

template <typename Type>
Type* findChild (
    juce::Component& parent,
    std::function<bool (Type&)> matches = [] (Type&)
    { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && matches (*found))
            return found;
        if (auto* deeper = findChild<Type> (*child, matches))
            return deeper;
    }
    return nullptr;
}

juce::Button* buttonCalled (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::Button> (parent, [&text] (juce::Button& b)
                                    { return b.getButtonText() == text; });
}

// What a host does: without a handler of its own Xlib ends the process at the first error, such as the
// framework asking for the window manager's WM_STATE where no window manager runs. JUCE installs one only
// in a standalone application.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (::dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*)
                        { return 0; });
}

float gain (NVZarvelAudioProcessor& processor) { return processor.apvts.getRawParameterValue (gainID)->load(); }

void setGain (NVZarvelAudioProcessor& processor, float value)
{
    auto* parameter = processor.apvts.getParameter (gainID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

class PresetDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (ctest runs these under Xvfb as PresetDialogs.xvfb)";
        ASSERT_TRUE (home.isReady());
        ignoreXErrors();
        window = std::make_unique<Window>();
        frame = std::make_unique<HostFrame> (*window->editor, true);
    }

    void TearDown() override
    {
        // A dialog a test left open is cancelled, so its step runs and frees it.
        if (auto* box = findOnDesktop<juce::FileChooserDialogBox>())
            if (auto* cancel = buttonCalled (*box, "Cancel"))
                cancel->triggerClick();
        frame.reset();
        window.reset();
        runMessageLoopUntil ([]
                             { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; },
                             2000);
        runMessageLoopOnce();
    }

    NVZarvelAudioProcessorEditor& editor() { return *window->editor; }
    juce::ComboBox& list() { return EditorTestAccess::presetList (editor()); }

    // The dialog that opens, checked for its title, mode and folder.
    juce::FileChooserDialogBox& waitForDialog (const juce::String& title, bool saving, const juce::File& folder)
    {
        juce::FileChooserDialogBox* box = nullptr;
        EXPECT_TRUE (runMessageLoopUntil ([&box]
                                          { return (box = findOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }));
        if (box == nullptr)
            throw std::runtime_error ("no dialog");
        EXPECT_EQ (box->getName(), title);
        auto* browser = findChild<juce::FileBrowserComponent> (*box);
        EXPECT_EQ (browser->isSaveMode(), saving);
        EXPECT_EQ (browser->getRoot(), folder);
        return *box;
    }

    void choose (juce::FileChooserDialogBox& box, const juce::String& name, const juce::String& button)
    {
        findChild<juce::FileBrowserComponent> (box)->setFileName (name);
        runMessageLoopOnce();
        auto* ok = buttonCalled (box, button);
        ASSERT_NE (ok, nullptr);
        ok->triggerClick();
    }

    static bool dialogsClosed() { return findOnDesktop<juce::FileChooserDialogBox>() == nullptr; }

    testing_support::TemporaryHome home;
    SyntheticPictures pictures;
    std::unique_ptr<Window> window;
    std::unique_ptr<HostFrame> frame;
};

TEST_F (PresetDialogs, SaveWritesTheChosenFileAndAsksBeforeReplacingOne)
{
    const auto folder = home.presetFolder();
    const auto target = folder.getChildFile ("Vocal 1.5.zrv");
    setGain (window->processor, 4.0f);

    EditorTestAccess::onPresetSaveClicked (editor());
    choose (waitForDialog ("Save Preset", true, folder), "Vocal 1.5", "Save");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return target.existsAsFile() && list().getText() == "Vocal 1.5"; }));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Choosing the file that is there now asks first, whether it is typed whole (the dialog's own question,
    // after which the dialog stays open on Cancel) or without its extension (asked once the dialog closed).
    // Cancel keeps the file as it was, Overwrite replaces it.
    struct Row
    {
        const char* typed;
        const char* answer;
        float expectedGain;
    };
    for (auto [typed, answer, expectedGain] : { Row { "Vocal 1.5.zrv", "Cancel", 4.0f },
                                                Row { "Vocal 1.5.zrv", "Overwrite", -2.0f },
                                                Row { "Vocal 1.5", "Cancel", -2.0f },
                                                Row { "Vocal 1.5", "Overwrite", 6.0f } })
    {
        SCOPED_TRACE (juce::String (typed) + " / " + answer);
        setGain (window->processor, juce::String (typed).endsWith (".zrv") ? -2.0f : 6.0f);
        EditorTestAccess::onPresetSaveClicked (editor());
        auto& box = waitForDialog ("Save Preset", true, folder);
        choose (box, typed, "Save");

        juce::AlertWindow* question = nullptr;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return (question = findOnDesktop<juce::AlertWindow>()) != nullptr; }));
        EXPECT_EQ (question->getName(), "File already exists");
        buttonCalled (*question, answer)->triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([]
                                          { return findOnDesktop<juce::AlertWindow>() == nullptr; }));
        runMessageLoopOnce();
        if (auto* stillOpen = findOnDesktop<juce::FileChooserDialogBox>())
            buttonCalled (*stillOpen, "Cancel")->triggerClick();
        ASSERT_TRUE (runMessageLoopUntil (dialogsClosed));
        runMessageLoopOnce();
        runMessageLoopOnce();

        NVZarvelAudioProcessor reader;
        PresetManager readerManager (reader);
        readerManager.loadPresetFromFile (target);
        EXPECT_EQ (gain (reader), expectedGain);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST_F (PresetDialogs, LoadOpensWhereTheLastFileWasAndCancelChangesNothing)
{
    const auto elsewhere = home.home.getChildFile ("Downloads");
    ASSERT_TRUE (elsewhere.createDirectory());
    elsewhere.getChildFile ("Bright.zrv").replaceWithText ("<PARAMETERS><PARAM id=\"gain\" value=\"7.5\"/></PARAMETERS>");
    auto& manager = EditorTestAccess::presetManager (editor());

    // Cancelled after a start from the list: nothing changes and the list still says so.
    list().setSelectedId (1, juce::sendNotificationSync);
    buttonCalled (waitForDialog ("Load Preset", false, home.presetFolder()), "Cancel")->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil (dialogsClosed));
    runMessageLoopOnce();
    EXPECT_EQ (list().getText(), "Load Custom Preset...");
    EXPECT_EQ (gain (window->processor), 0.0f);

    manager.updatePresetDirectory (elsewhere.getChildFile ("any.zrv"));
    EditorTestAccess::runMenuAction (&editor(), 3);
    choose (waitForDialog ("Load Preset", false, elsewhere), "Bright.zrv", "Open");
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return list().getText() == "Bright"; }));
    EXPECT_EQ (gain (window->processor), 7.5f);

    // The next dialog of either kind opens in that folder.
    EditorTestAccess::runMenuAction (&editor(), 2);
    buttonCalled (waitForDialog ("Save Preset", true, elsewhere), "Cancel")->triggerClick();
    ASSERT_TRUE (runMessageLoopUntil (dialogsClosed));
}

TEST_F (PresetDialogs, AWindowClosedWhileItsDialogIsOpenIsLeftAlone)
{
    EditorTestAccess::onPresetSaveClicked (editor());
    auto& box = waitForDialog ("Save Preset", true, home.presetFolder());
    frame.reset();
    window->editor.reset();

    choose (box, "After closing", "Save");
    ASSERT_TRUE (runMessageLoopUntil (dialogsClosed));
    runMessageLoopOnce();
    EXPECT_EQ (home.presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
