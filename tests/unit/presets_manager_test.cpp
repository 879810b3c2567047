/*
 * Tests how a preset manager moves factory presets, the preset name and the current row between
 * itself and the processor's parameter tree. Helpers capture parameter values as maps and record
 * change notifications, and the tests compare these before and after a call. The name lives both
 * in the manager and as a property on the tree's root, which is how it travels through the host's
 * saved state, while the row stays with the manager. The fixture redirects the home and Documents
 * folders before a test body creates a manager, since the constructor creates the preset folder
 * there. Two tests use a second thread to check the state lock that guards the name.
 */
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>

using namespace testing_support;

namespace
{
// The same key is used on the live tree and, as an attribute, in the saved XML.
const juce::Identifier presetName { "presetName" };

// The order in which a factory preset writes its parameters.
const juce::String* const writeOrder[] = { &gainID, &ceilingID, &lookaheadID, &attackID, &releaseID, &modeID, &truePeakID, &airID };

using Values = std::map<juce::String, float>;

// The map sorts by id and so forgets the order of writing. Tests that care about order go through
// writeOrder instead.
Values rawValues (NVZarvelAudioProcessor& processor)
{
    Values values;
    for (auto* id : writeOrder)
        values[*id] = parameterValue (processor, *id);
    return values;
}

// Writes in the map's alphabetical order, not in preset order. That is fine for preparing a
// starting point, but a ChangeRecorder that watches for preset order must be created after this
// call.
void setValues (NVZarvelAudioProcessor& processor, const Values& values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

// The ceiling as the parameter holds it after -0.1 is written: the nearest step of its grid.
float storedCeiling (NVZarvelAudioProcessor& processor)
{
    // Takes the value to the 0 to 1 range and back, as a parameter write does, so that the tests
    // can compare ceilings for exact equality. The literal -0.1f could miss the stored value by a
    // rounding error.
    auto* ceiling = processor.apvts.getParameter (ceilingID);
    return ceiling->convertFrom0to1 (ceiling->convertTo0to1 (-0.1f));
}

// Sees every parameter change twice: as the processor does (tree listener, only real changes) and
// as the host does (every announcement, and any change gesture).
class ChangeRecorder : private juce::AudioProcessorValueTreeState::Listener
    , private juce::AudioProcessorListener
{
public:
    // Registers itself by raw pointer with the tree for each parameter and with the processor for
    // host notifications. The recorder must therefore be destroyed before the processor, which
    // holds in these tests because it is a local while the processor belongs to the fixture.
    explicit ChangeRecorder (NVZarvelAudioProcessor& p)
        : processor (p)
    {
        for (auto* id : writeOrder)
            processor.apvts.addParameterListener (*id, this);
        processor.addListener (this);
    }

    // Each registration from the constructor is taken back with the same id and the same pointer.
    // Anything left behind would be called after the recorder is gone, since the processor
    // outlives it.
    ~ChangeRecorder() override
    {
        processor.removeListener (this);
        for (auto* id : writeOrder)
            processor.apvts.removeParameterListener (*id, this);
    }

    juce::StringArray treeChanges, hostChanges;
    std::vector<Values> valuesSeenByTreeListener;
    int gestures = 0;

private:
    void parameterChanged (const juce::String& id, float) override
    {
        // This runs inside the write that caused it, before the next parameter is written. Reading
        // the whole set here captures a preset halfway through, one entry per change, which the
        // ordering test relies on.
        treeChanges.add (id);
        valuesSeenByTreeListener.push_back (rawValues (processor));
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // The host's callback gives a position and no id. The cast can count on an id being there
        // because parameters attached to a value tree state derive from this class.
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        hostChanges.add (parameter->paramID);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Beginnings and ends go into one counter, so a complete gesture adds 2. The test that reads
    // it expects 0.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    NVZarvelAudioProcessor& processor;
};

// An empty optional removes the variable, whereas an optional holding an empty string sets it to
// empty. Keeping the two apart lets TearDown restore a variable that did not exist before.
void setEnvironment (const char* name, const std::optional<std::string>& value)
{
    if (value.has_value())
        ::setenv (name, value->c_str(), 1);
    else
        ::unsetenv (name);
}

// The text is copied at once because the pointer from getenv may stop being valid after the next
// setenv or unsetenv.
std::optional<std::string> getEnvironment (const char* name)
{
    if (const auto* value = std::getenv (name))
        return std::string (value);
    return std::nullopt;
}
} // namespace

// Every manager creates its folder in the Documents folder, so each test gets a home of its own.
class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp, because ctest runs the tests as parallel processes that would race for one name.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zarvel-home-XXXXXX").getFullPathName().toStdString();
        // mkdtemp replaces the six X's in the string's own buffer and creates the folder, so home
        // can be built from pattern only after this call. On failure home stays an empty File and
        // no variable has been changed yet.
        ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
        home = juce::File (pattern);

        // Both variables are saved before either is changed. An unset one is stored as an empty
        // optional.
        for (auto* name : { "HOME", "XDG_DOCUMENTS_DIR" })
            savedEnvironment[name] = getEnvironment (name);

        setEnvironment ("HOME", home.getFullPathName().toStdString());
        setEnvironment ("XDG_DOCUMENTS_DIR", documents().getFullPathName().toStdString());

        // Confirms that the framework looks up Documents in the changed environment. If it did
        // not, the test stops here, before a manager could create its folder in the real Documents
        // of whoever runs the tests.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documents());
    }

    // Also runs when SetUp failed partway. It restores whatever was saved up to then, possibly
    // nothing, and the check on home skips the deletion when no temporary folder was made.
    void TearDown() override
    {
        for (const auto& [name, value] : savedEnvironment)
            setEnvironment (name.c_str(), value);

        if (home != juce::File())
            home.deleteRecursively();
    }

    juce::File documents() const { return home.getChildFile ("Documents"); }
    juce::File presetFolder() const { return documents().getChildFile ("NV Zarvel Presets"); }

    juce::File home;
    std::map<std::string, std::optional<std::string>> savedEnvironment;
    NVZarvelAudioProcessor processor;
};

TEST_F (PresetManagerTest, StartsAtTheDefaultPosition)
{
    PresetManager manager (processor);
    EXPECT_EQ (manager.getCurrentPresetName(), "Default");
    EXPECT_EQ (manager.getCurrentPresetIndex(), -1);
    EXPECT_EQ (manager.getPresetDirectory(), presetFolder());
    // Creating a manager must not write to the tree: "Default" is what the manager shows by
    // itself, with no property behind it.
    EXPECT_EQ (processor.apvts.state.getNumProperties(), 0);
}

TEST_F (PresetManagerTest, FactoryPresetNamesInBankOrder)
{
    PresetManager manager (processor);
    const auto names = manager.getFactoryPresetNames();
    ASSERT_EQ (names.size(), 250);
    EXPECT_EQ (names[0], "1. Pop Very Soft Air TP");
    EXPECT_EQ (names[11], "12. Pop Soft Air");
    EXPECT_EQ (names[249], "250. Mastering Very Loud TP");

    // Compares the whole list with the table it comes from. Rows count from 0 while the numbers
    // inside the names count from 1, so row 11 reads "12. Pop Soft Air".
    for (int row = 0; row < names.size(); ++row)
        EXPECT_EQ (names[row], kFactoryPresets[(size_t) row].entryName);
}

TEST_F (PresetManagerTest, IndexOutsideTheBankChangesNothing)
{
    PresetManager manager (processor);
    ChangeRecorder recorder (processor);
    const auto before = rawValues (processor);

    // -1 and 250 lie just outside the valid rows 0 to 249. The two int limits would expose
    // arithmetic on the index, or a cast, done before the range check.
    for (int index : { -1, 250, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        manager.loadFactoryPreset (index);
        EXPECT_EQ (rawValues (processor), before) << index;
        EXPECT_EQ (manager.getCurrentPresetName(), "Default") << index;
        EXPECT_EQ (manager.getCurrentPresetIndex(), -1) << index;
        EXPECT_FALSE (processor.apvts.state.hasProperty (presetName)) << index;
    }

    // The host hears announcements even when a value stays the same, so an empty list is stronger
    // than equal values: nothing was written at all.
    EXPECT_TRUE (recorder.hostChanges.isEmpty());

    // Also after a real preset: the ignored call keeps that preset's name and row.
    manager.loadFactoryPreset (5);
    manager.loadFactoryPreset (250);
    EXPECT_EQ (manager.getCurrentPresetName(), "6. Pop Very Soft TP");
    EXPECT_EQ (manager.getCurrentPresetIndex(), 5);
    EXPECT_EQ (processor.apvts.state[presetName].toString(), "6. Pop Very Soft TP");
}

TEST_F (PresetManagerTest, FirstAndLastPresetSetEveryValueNameAndRow)
{
    struct Case
    {
        int index;
        const char* name;
        Values expected;
        Values start; // differs from the preset in every parameter, so each write is a real change
    };

    // The starts differ between the cases because the presets do. Row 0 has air on, so its start
    // has it off, and row 249 the reverse. Both presets use mode 0, so their starts use modes 4
    // and 2.
    const Case cases[] = {
        { 0,
          "1. Pop Very Soft Air TP",
          { { gainID, 0 }, { ceilingID, storedCeiling (processor) }, { lookaheadID, 8 }, { attackID, 80 }, { releaseID, 80 }, { modeID, 0 }, { truePeakID, 1 }, { airID, 1 } },
          { { gainID, -6 }, { ceilingID, -3 }, { lookaheadID, 3 }, { attackID, 10 }, { releaseID, 20 }, { modeID, 4 }, { truePeakID, 0 }, { airID, 0 } } },
        { 249,
          "250. Mastering Very Loud TP",
          { { gainID, 9 }, { ceilingID, storedCeiling (processor) }, { lookaheadID, 10 }, { attackID, 100 }, { releaseID, 100 }, { modeID, 0 }, { truePeakID, 1 }, { airID, 0 } },
          { { gainID, -6 }, { ceilingID, -3 }, { lookaheadID, 3 }, { attackID, 10 }, { releaseID, 20 }, { modeID, 2 }, { truePeakID, 0 }, { airID, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetManager manager (processor);
        setValues (processor, c.start);

        manager.loadFactoryPreset (c.index);

        EXPECT_EQ (rawValues (processor), c.expected);
        // The expected ceiling above was computed through the parameter itself, so an error in the
        // parameter's range would affect both sides alike. This line ties it to the real figure of
        // -0.1.
        EXPECT_NEAR (parameterValue (processor, ceilingID), -0.1f, 1.0e-6f);
        EXPECT_EQ (manager.getCurrentPresetName(), c.name);
        EXPECT_EQ (manager.getCurrentPresetIndex(), c.index);
        EXPECT_EQ (processor.apvts.state[presetName].toString(), c.name);
    }
}

TEST_F (PresetManagerTest, WritesReachListenersOneByOneInPresetOrder)
{
    PresetManager manager (processor);
    const Values start { { gainID, -6 }, { ceilingID, -3 }, { lookaheadID, 3 }, { attackID, 10 }, { releaseID, 20 }, { modeID, 4 }, { truePeakID, 0 }, { airID, 0 } };
    setValues (processor, start);

    // Created after the starting values are set, so that those eight writes are not in the lists.
    ChangeRecorder recorder (processor);
    manager.loadFactoryPreset (0);
    const auto final = rawValues (processor);

    juce::StringArray expectedOrder;
    for (auto* id : writeOrder)
        expectedOrder.add (*id);

    // Equal lists prove three things at once: the order is right, no parameter was left out, and
    // none was announced twice. The tree's list can match it because the start differs from the
    // preset in each parameter, which makes every write a real change.
    EXPECT_EQ (recorder.hostChanges, expectedOrder);
    EXPECT_EQ (recorder.treeChanges, expectedOrder);
    EXPECT_EQ (recorder.gestures, 0);

    // When the k-th listener call runs, the parameters before it are written and those after it are not.
    ASSERT_EQ (recorder.valuesSeenByTreeListener.size(), 8u);
    // For example, at k = 2 the lookahead has just been written. Gain, ceiling and lookahead must
    // show the preset's values (lookahead 8), while attack and the four after it still hold their
    // starting values (attack 10). A batch write that notified at the end would fail at k = 0.
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j)
        {
            const auto& id = *writeOrder[j];
            EXPECT_EQ (recorder.valuesSeenByTreeListener[(size_t) k].at (id), j <= k ? final.at (id) : start.at (id))
                << "call " << k << ", " << id;
        }
}

TEST_F (PresetManagerTest, PresetReachesThePreparedProcessorsWorkingCopies)
{
    PresetManager manager (processor);
    processor.prepareToPlay (48000.0, 256);

    manager.loadFactoryPreset (131); // "132. Metal Soft Air": mode Loud, True Peak off

    // No audio block is processed between the load and these reads, so the working copies have to
    // be updated by the parameter writes themselves. Exact comparison works here because the
    // ceiling's expected value goes through storedCeiling().
    EXPECT_EQ (processor.gainDb.load(), 2.0f);
    EXPECT_EQ (processor.ceilingDb.load(), storedCeiling (processor));
    EXPECT_EQ (processor.lookaheadMs.load(), 4.0f);
    EXPECT_EQ (processor.attackPercent.load(), 60.0f);
    EXPECT_EQ (processor.releasePercent.load(), 65.0f);
    EXPECT_EQ (processor.modeIndex.load(), 4);
    EXPECT_FALSE (processor.truePeakEnabled.load());
    EXPECT_TRUE (processor.airEnabled.load());
    processor.releaseResources();
}

namespace
{
class RootPropertyRecorder : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // A value tree also reports property changes in its children, and that is where the
        // parameter values live. A tree without a valid parent is the root, so what remains are
        // changes to root properties such as the preset name.
        if (! tree.getParent().isValid())
            changes.add (property.toString());
    }

    juce::StringArray changes;
};
} // namespace

TEST_F (PresetManagerTest, SamePresetTwiceChangesNothingTheSecondTime)
{
    PresetManager manager (processor);
    manager.loadFactoryPreset (36);
    const auto afterFirst = rawValues (processor);

    ChangeRecorder recorder (processor);
    RootPropertyRecorder rootRecorder;
    // Added after the first load, whose change of name is expected. Setting a property to the
    // value it already has sends no message, so the second load should leave this listener silent.
    processor.apvts.state.addListener (&rootRecorder);

    manager.loadFactoryPreset (36);
    // The recorder is a local and the tree outlives it, so it must be taken off the listener list
    // before the test ends.
    processor.apvts.state.removeListener (&rootRecorder);

    EXPECT_EQ (rawValues (processor), afterFirst);
    // Looks at treeChanges and not hostChanges, since the host may be told of a write even if it
    // leaves the value as it was.
    EXPECT_TRUE (recorder.treeChanges.isEmpty()) << recorder.treeChanges.joinIntoString (", ");
    EXPECT_TRUE (rootRecorder.changes.isEmpty());
    EXPECT_EQ (manager.getCurrentPresetName(), "37. Rock Soft");
    EXPECT_EQ (manager.getCurrentPresetIndex(), 36);
}

TEST_F (PresetManagerTest, DefaultPositionMovesOnlyNameAndRow)
{
    PresetManager manager (processor);
    manager.loadFactoryPreset (11);
    const auto values = rawValues (processor);

    // Choosing the default position does not reset the sound: the values of row 11 stay. It does
    // store "Default" in the tree, unlike a fresh tree, which has no name property.
    manager.loadDefaultPreset();

    EXPECT_EQ (rawValues (processor), values);
    EXPECT_EQ (manager.getCurrentPresetName(), "Default");
    EXPECT_EQ (manager.getCurrentPresetIndex(), -1);
    EXPECT_EQ (processor.apvts.state[presetName].toString(), "Default");
}

TEST_F (PresetManagerTest, NameTakenBackFromTheTree)
{
    struct Case
    {
        const char* what;
        std::optional<juce::String> property;
        juce::String expectedName;
    };

    // A missing property and one that is present but empty both read as "Default", yet the tree
    // must keep them distinct. The factory name is treated as plain text: it is not looked up in
    // the bank, so the row ends at -1 and not at 11.
    const Case cases[] = {
        { "missing", std::nullopt, "Default" },
        { "empty", juce::String(), "Default" },
        { "factory name", juce::String ("12. Pop Soft Air"), "12. Pop Soft Air" },
        { "user name", juce::String (juce::CharPointer_UTF8 ("Mix \xc3\xa9t\xc3\xa9 <2>")), juce::CharPointer_UTF8 ("Mix \xc3\xa9t\xc3\xa9 <2>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PresetManager manager (processor);
        manager.loadFactoryPreset (3); // a row that the read must forget

        auto& state = processor.apvts.state;
        // Loading the factory preset has just written its name here, so it has to be removed
        // before the "missing" case can be set up.
        state.removeProperty (presetName, nullptr);
        if (c.property.has_value())
            state.setProperty (presetName, *c.property, nullptr);

        manager.loadPresetNameFromState();

        EXPECT_EQ (manager.getCurrentPresetName(), c.expectedName);
        EXPECT_EQ (manager.getCurrentPresetIndex(), -1);
        // Reading never writes the name back, so a tree without one keeps none.
        EXPECT_EQ (state.hasProperty (presetName), c.property.has_value());
        EXPECT_EQ (state[presetName].toString(), c.property.value_or (juce::String()));
    }
}

TEST_F (PresetManagerTest, SettingTheNameStoresAnyTextAndKeepsTheRow)
{
    // A start of -1 makes loadFactoryPreset do nothing, which leaves the new manager without a
    // row. The last case gives row 5 the name that belongs to row 11: the row must stay 5, because
    // naming does not search the bank.
    const std::pair<const char*, int> cases[] = {
        { "", -1 },
        { "12. Pop Soft Air", -1 },
        { "My Master", -1 },
        { "12. Pop Soft Air", 5 },
    };

    for (const auto& [name, startIndex] : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + name + "\" from row " + juce::String (startIndex));
        PresetManager manager (processor);
        manager.loadFactoryPreset (startIndex);

        manager.setCurrentPresetName (name);

        EXPECT_EQ (manager.getCurrentPresetName(), name);
        EXPECT_EQ (manager.getCurrentPresetIndex(), startIndex);
        // This matters for the empty name, which has to be stored as a property of its own.
        // Comparing text alone would not notice, as a missing property also reads as an empty
        // string.
        ASSERT_TRUE (processor.apvts.state.hasProperty (presetName));
        EXPECT_EQ (processor.apvts.state[presetName].toString(), name);

        // The next window shows "Default" for an empty name.
        PresetManager reopened (processor);
        reopened.loadPresetNameFromState();
        EXPECT_EQ (reopened.getCurrentPresetName(), juce::String (name).isEmpty() ? "Default" : name);
        EXPECT_EQ (reopened.getCurrentPresetIndex(), -1);
    }
}

TEST_F (PresetManagerTest, FreshTreeIsNotGivenAName)
{
    {
        // The inner scope ends the manager's life before the tree is checked, so its destructor is
        // covered as well. The calls inside either read or, like row -1, are ignored.
        PresetManager manager (processor);
        manager.loadPresetNameFromState();
        manager.getFactoryPresetNames();
        manager.loadFactoryPreset (-1);
        manager.updatePresetDirectory (home.getChildFile ("a.zrv"));
    }
    EXPECT_EQ (processor.apvts.state.getNumProperties(), 0);

    // The framework's binary state starts with 8 bytes, a 4-byte marker and a 4-byte length, and
    // the XML text follows. The temporary block lives to the end of this statement, by which time
    // the string has its own copy.
    const auto xml = juce::String::fromUTF8 (static_cast<const char*> (saveState (processor).getData()) + 8);
    EXPECT_FALSE (xml.contains ("presetName")) << xml;
}

// The host copies and replaces the tree on threads of its own, so both touches of the name wait for the lock.
TEST_F (PresetManagerTest, NameIsReadAndWrittenUnderTheStateLock)
{
    PresetManager manager (processor);
    const std::pair<const char*, std::function<void()>> operations[] = {
        { "setCurrentPresetName", [&manager]
          { manager.setCurrentPresetName ("Written while locked"); } },
        { "loadPresetNameFromState", [&manager]
          { manager.loadPresetNameFromState(); } },
    };

    // The order of the operations counts for the final check: the name is written first, and the
    // read that follows must leave it in place.
    for (const auto& entry : operations)
    {
        const char* const what = entry.first;
        const std::function<void()>& operation = entry.second; // a lambda may capture this, not a binding
        std::atomic<bool> finished { false };
        // Declared outside the locked scope so that it can be joined after the lock is released.
        // Joining while still holding the lock would deadlock, because the worker is waiting for
        // it.
        std::thread worker;
        {
            const juce::ScopedLock hold (processor.stateLock);
            // The operation needs a thread of its own. The lock can be entered again by the thread
            // that already holds it, so a call from the test's thread would go straight through
            // and prove nothing.
            worker = std::thread ([&operation, &finished]
                                  {
                                      operation();
                                      finished = true; });
            // Gives the worker time to finish if it does not take the lock. On a very slow machine
            // the test could pass without having proved the wait, but it cannot fail for that
            // reason.
            juce::Thread::sleep (100);
            EXPECT_FALSE (finished.load()) << what << " did not wait for the lock";
        }
        worker.join();
        EXPECT_TRUE (finished.load()) << what;
    }
    EXPECT_EQ (processor.apvts.state[presetName].toString(), "Written while locked");
}

TEST_F (PresetManagerTest, HostSavesAndRestoresWhileTheNameChanges)
{
    const juce::String names[] = { "First name, long enough to live on the heap", "Second name, just as long as the first" };
    PresetManager manager (processor);
    manager.setCurrentPresetName (names[0]);

    std::atomic<bool> hostSawTornName { false };
    std::thread host ([this, &names, &hostSawTornName]
                      {
                          for (int i = 0; i < 300; ++i)
                          {
                              const auto chunk = saveState (processor);
                              auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
                              const auto name = xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String();
                              // A chunk that could not be parsed gives an empty name, which
                              // matches neither and so counts as torn too.
                              if (name != names[0] && name != names[1])
                                  hostSawTornName = true;
                              // Restoring puts back the name from the chunk, which may be older
                              // than the one set meanwhile. That is why the loop below accepts
                              // either name and does not insist on the one it has just set.
                              restoreState (processor, chunk);
                          } });

    for (int i = 0; i < 300; ++i)
    {
        manager.setCurrentPresetName (names[i % 2]);
        manager.loadPresetNameFromState();
        const auto name = manager.getCurrentPresetName();
        EXPECT_TRUE (name == names[0] || name == names[1]) << name;
    }

    // The thread uses locals of this function by reference, so it has to finish before they go out
    // of scope and before the flag is judged.
    host.join();
    EXPECT_FALSE (hostSawTornName.load());
}

TEST_F (PresetManagerTest, NameSurvivesTheHostStateIntoANewProcessor)
{
    struct Case
    {
        std::function<void (PresetManager&)> choose;
        juce::String expectedName;
    };

    // Covers the separate ways a name gets into the tree: a factory row, free text with characters
    // that XML must escape, and the default position, whose "Default" is stored as a real
    // property.
    const Case cases[] = {
        { [] (PresetManager& m)
          { m.loadFactoryPreset (36); },
          "37. Rock Soft" },
        { [] (PresetManager& m)
          { m.loadFactoryPreset (11); },
          "12. Pop Soft Air" },
        { [] (PresetManager& m)
          { m.setCurrentPresetName ("Vocal bus & \"friends\""); },
          "Vocal bus & \"friends\"" },
        { [] (PresetManager& m)
          { m.loadDefaultPreset(); },
          "Default" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedName);
        NVZarvelAudioProcessor original;
        PresetManager manager (original);
        c.choose (manager);
        const auto chunk = saveState (original);

        NVZarvelAudioProcessor restored;
        restoreState (restored, chunk);
        EXPECT_EQ (restored.apvts.state[presetName].toString(), c.expectedName);
        EXPECT_EQ (rawValues (restored), rawValues (original));

        PresetManager reopened (restored);
        reopened.loadPresetNameFromState();
        EXPECT_EQ (reopened.getCurrentPresetName(), c.expectedName);
        // The row is not part of the saved state. Even a name that belongs to a factory preset
        // comes back without its row.
        EXPECT_EQ (reopened.getCurrentPresetIndex(), -1);
    }
}

TEST_F (PresetManagerTest, PresetFolderInTheDocumentsFolder)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& folder)> prepare;
        bool expectFolder;
    };

    const Case cases[] = {
        { "no Documents folder yet", [] (const juce::File&) {}, true },
        { "Documents without the folder", [] (const juce::File& f)
          { f.getParentDirectory().createDirectory(); },
          true },
        { "folder already there", [] (const juce::File& f)
          {
              f.createDirectory();
              f.getChildFile ("Mine.zrv").replaceWithText ("<PARAMETERS/>");
          },
          true },
        { "a file with the folder's name", [] (const juce::File& f)
          {
              f.getParentDirectory().createDirectory();
              f.replaceWithText ("not a folder");
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the previous case left, including the plain file of the last one, so that
        // each prepare step starts without a Documents folder.
        documents().deleteRecursively();
        c.prepare (presetFolder());
        // Counts what the folder holds before the manager exists: 1 for the case with Mine.zrv,
        // otherwise 0. The same count afterwards shows that the constructor neither adds to an
        // existing folder nor clears it.
        const auto entriesBefore = presetFolder().isDirectory() ? presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size() : 0;

        PresetManager manager (processor);

        // Holds in the last case too, where a plain file occupies the path. The manager still
        // reports the folder it wanted, and the file keeps its content.
        EXPECT_EQ (manager.getPresetDirectory(), presetFolder());
        EXPECT_EQ (documents().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        if (c.expectFolder)
        {
            EXPECT_TRUE (presetFolder().isDirectory());
            EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), entriesBefore);
        }
        else
        {
            EXPECT_TRUE (presetFolder().existsAsFile());
            EXPECT_EQ (presetFolder().loadFileAsString(), "not a folder");
        }
    }

    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "only Documents";
}

TEST_F (PresetManagerTest, DialogFolderFollowsTheLastPresetFile)
{
    PresetManager manager (processor);
    const auto elsewhere = home.getChildFile ("Projects/Album");
    // Takes a file and remembers its parent folder. Neither has to exist, and the call creates
    // nothing on disk.
    manager.updatePresetDirectory (elsewhere.getChildFile ("Loud master.zrv"));
    EXPECT_EQ (manager.getPresetDirectory(), elsewhere);
    EXPECT_FALSE (elsewhere.exists());

    // The remembered folder belongs to one manager and is not stored in the processor, so a new
    // manager starts again at its own preset folder.
    PresetManager reopened (processor);
    EXPECT_EQ (reopened.getPresetDirectory(), presetFolder());
}
