// User preset files: the exact text written, what is read back, and every file that is refused leaving
// the parameters, the name, the row and the dialogs' folder as they were.
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetFile.h"
#include "presets/PresetManager.h"
#include "support/ProcessorHelpers.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

// Everything a refused file must leave alone.
struct Snapshot
{
    // copyState() first flushes pending parameter values into the tree, so the text shows what the
    // next save would write. The restore counter is stored as well, because a refused file must
    // not make an open window think a new state has arrived.
    Snapshot (NVZarvelAudioProcessor& processor, const PresetManager& manager)
        : tree (processor.apvts.copyState().toXmlString())
        , name (manager.getCurrentPresetName())
        , index (manager.getCurrentPresetIndex())
        , folder (manager.getPresetDirectory())
        , restores (processor.stateRestores.load())
    {
        for (auto* id : allParameterIDs)
            values.push_back (parameterValue (processor, *id));
        // These are the processor's own atomic copies, read separately from the parameters. A
        // refusal that put the parameters back but left a copy changed would show up here and
        // nowhere else in the snapshot.
        for (const auto* mirror : { &processor.gainDb, &processor.ceilingDb, &processor.releasePercent, &processor.attackPercent, &processor.lookaheadMs })
            mirrors.push_back (mirror->load());
    }

    // Floats are compared exactly, without a tolerance, since a refused file must not cause even a
    // write that rounds. A NaN that reached a parameter or a copy fails the comparison too,
    // because NaN does not equal itself.
    bool operator== (const Snapshot& o) const
    {
        return tree == o.tree && name == o.name && index == o.index && folder == o.folder && restores == o.restores && values == o.values && mirrors == o.mirrors;
    }

    juce::String tree, name;
    int index;
    juce::File folder;
    int restores;
    std::vector<float> values, mirrors;
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this operator. It has to stay in the
// namespace of Snapshot to be found by argument-dependent lookup.
std::ostream& operator<< (std::ostream& os, const Snapshot& s)
{
    return os << s.name << " / row " << s.index << " / " << s.folder.getFullPathName() << " / restores " << s.restores << "\n"
              << s.tree;
}

// A tree that differs from the defaults in every parameter.
juce::String presetText (const juce::String& rootAttributes = {}, const juce::String& gainValue = "6.5", const juce::String& root = "PARAMETERS")
{
    // The pieces are pasted in unescaped, which lets callers place "nan" or an empty string where
    // the gain belongs. rootAttributes must bring its own leading space: " presetName=\"Full\""
    // gives <PARAMETERS presetName="Full">. The root name goes into both the opening and the
    // closing tag, so a changed root is still well-formed XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + rootAttributes + ">\r\n" + "  <PARAM id=\"air\" value=\"0.0\"/>\r\n" + "  <PARAM id=\"attack\" value=\"40.0\"/>\r\n" + "  <PARAM id=\"ceiling\" value=\"-3.0\"/>\r\n" + "  <PARAM id=\"gain\" value=\"" + gainValue + "\"/>\r\n" + "  <PARAM id=\"lookahead\" value=\"12.0\"/>\r\n" + "  <PARAM id=\"mode\" value=\"3.0\"/>\r\n" + "  <PARAM id=\"release\" value=\"55.0\"/>\r\n" + "  <PARAM id=\"truePeak\" value=\"0.0\"/>\r\n" + "</" + root + ">\r\n";
}

// The tolerance covers the rounding a value picks up on its way through the parameter's 0 to 1
// range and back. The last three checks read the processor's working copies, so a load that
// updated the tree but did not reach those copies fails here.
void expectValuesOfPresetText (NVZarvelAudioProcessor& processor)
{
    const std::pair<const juce::String*, float> expected[] = { { &airID, 0 }, { &attackID, 40 }, { &ceilingID, -3 }, { &gainID, 6.5f }, { &lookaheadID, 12 }, { &modeID, 3 }, { &releaseID, 55 }, { &truePeakID, 0 } };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (parameterValue (processor, *id), value, 1e-4f) << *id;
    EXPECT_NEAR (processor.gainDb.load(), 6.5f, 1e-4f);
    EXPECT_EQ (processor.modeIndex.load(), 3);
    EXPECT_FALSE (processor.truePeakEnabled.load());
}

// Space is reserved once up front because callers ask for up to a million copies: ten characters
// times 1,000,000 is the 10 MB body of one refused file. With times at 0 the result is empty.
std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Changes the first match and no later one. Text without a match comes back as it was, so a case
// whose marker no longer occurs in presetText would hand over a good preset, load it and fail its
// test.
std::string replaced (std::string text, const std::string& what, const std::string& with)
{
    const auto at = text.find (what);
    return at == std::string::npos ? text : text.replace (at, what.size(), with);
}

// Cuts just before the marker, or extra characters into it: marker "ceiling" with extra 4 leaves a
// text ending in id="ceil. The marker must occur in the text. Otherwise find() returns npos, and
// npos plus 4 wraps round to 3, leaving three characters.
std::string upTo (const std::string& text, const std::string& marker, size_t extra = 0)
{
    return text.substr (0, text.find (marker) + extra);
}
} // namespace

class PresetFiles : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on to save or
    // load presets without a working temporary home.
    void SetUp() override
    {
        ASSERT_TRUE (home.isReady());
        folder = home.home.getChildFile ("Downloads");
        ASSERT_TRUE (folder.createDirectory());
    }

    // The two false flags and the nullptr mean UTF-8, no byte order mark and line endings left as
    // given, so CR LF and bare white space reach the disk unchanged. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    juce::File write (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before the processor is constructed and is still there while the processor is torn down.
    TemporaryHome home;
    juce::File folder;
    NVZarvelAudioProcessor processor;
};

TEST_F (PresetFiles, FreshTreeIsWrittenInTheFrameworksTextWithCrLf)
{
    PresetManager manager (processor);
    const auto file = home.presetFolder().getChildFile ("Fresh.zrv");
    manager.savePresetToFile (file);

    // The root has no presetName: the text is written before the manager takes its new name from
    // the file, and nothing had named this tree earlier. The children stand in alphabetical order
    // of id. The ceiling's long fraction is what is left of -0.1 after the trip through float
    // arithmetic.
    const char* expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "\r\n"
                           "<PARAMETERS>\r\n"
                           "  <PARAM id=\"air\" value=\"1.0\"/>\r\n"
                           "  <PARAM id=\"attack\" value=\"100.0\"/>\r\n"
                           "  <PARAM id=\"ceiling\" value=\"-0.1000003814697266\"/>\r\n"
                           "  <PARAM id=\"gain\" value=\"0.0\"/>\r\n"
                           "  <PARAM id=\"lookahead\" value=\"5.0\"/>\r\n"
                           "  <PARAM id=\"mode\" value=\"0.0\"/>\r\n"
                           "  <PARAM id=\"release\" value=\"100.0\"/>\r\n"
                           "  <PARAM id=\"truePeak\" value=\"1.0\"/>\r\n"
                           "</PARAMETERS>\r\n";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (expected));
    EXPECT_EQ (manager.getCurrentPresetName(), "Fresh");
    EXPECT_EQ (manager.getCurrentPresetIndex(), -1);
}

TEST_F (PresetFiles, NameWithMarkupCharactersReadsBackAndASecondSaveCarriesThePreviousName)
{
    PresetManager manager (processor);
    const juce::String tricky = "Rock & Roll <live> \"loud\" 'n'";
    manager.setCurrentPresetName (tricky);
    testing_support::setParameter (processor, gainID, 3.5f);

    const auto first = folder.getChildFile ("First.zrv"), second = folder.getChildFile ("Second.zrv");
    // The first save writes the name set above, and the manager then becomes "First". The second
    // save writes "First" and then becomes "Second". The attribute therefore lags one save behind
    // the file name, which is why a load goes by the file name.
    manager.savePresetToFile (first);
    manager.savePresetToFile (second);

    const auto firstText = first.loadFileAsString();
    // Apostrophes stay as they are because the attribute is delimited by double quotes. The
    // ampersand, the angle brackets and the double quotes have to be escaped or the file could not
    // be parsed again.
    EXPECT_TRUE (firstText.contains ("presetName=\"Rock &amp; Roll &lt;live&gt; &quot;loud&quot; 'n'\"")) << firstText;
    EXPECT_EQ (juce::parseXML (firstText)->getStringAttribute ("presetName"), tricky);
    EXPECT_EQ (juce::parseXML (second.loadFileAsString())->getStringAttribute ("presetName"), "First");
    EXPECT_EQ (manager.getCurrentPresetName(), "Second");

    // What was written is what a load gives back, into a processor that starts elsewhere.
    NVZarvelAudioProcessor other;
    testing_support::setParameter (other, gainID, -9.0f);
    PresetManager otherManager (other);
    otherManager.loadPresetFromFile (first);
    for (auto* id : allParameterIDs)
        EXPECT_EQ (parameterValue (other, *id), parameterValue (processor, *id)) << *id;
    EXPECT_EQ (otherManager.getCurrentPresetName(), "First");
    EXPECT_EQ (other.getPresetName(), "First");
}

TEST_F (PresetFiles, LoadTakesValuesNameRowAndFolderFromTheFile)
{
    struct Case
    {
        const char* fileName;
        juce::String text;
        const char* expectedName;
    };
    // The cases show, in turn, that the file name beats a name stored inside the file, that the
    // extension is accepted in capitals, that the root's letter case does not matter, and that
    // just the last extension is cut off, leaving "Vocal 1.5" whole.
    const Case cases[] = {
        { "Club.zrv", presetText (" presetName=\"12. Pop Soft Air\""), "Club" },
        { "Bright.ZRV", presetText(), "Bright" },
        { "lower.zrv", presetText ({}, "6.5", "parameters"), "lower" },
        { "Vocal 1.5.zrv", presetText(), "Vocal 1.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        NVZarvelAudioProcessor fresh;
        PresetManager manager (fresh);
        // Starting from a factory row makes the later checks mean something: the row has to go
        // from 11 to -1 and the name has to change. The counter is read after this call, so the
        // expected + 1 belongs to the file load alone.
        manager.loadFactoryPreset (11);
        const auto restores = fresh.stateRestores.load();

        manager.loadPresetFromFile (write (c.fileName, c.text));

        expectValuesOfPresetText (fresh);
        EXPECT_EQ (manager.getCurrentPresetName(), c.expectedName);
        EXPECT_EQ (fresh.getPresetName(), c.expectedName);
        EXPECT_EQ (manager.getCurrentPresetIndex(), -1);
        EXPECT_EQ (manager.getPresetDirectory(), folder);
        EXPECT_EQ (fresh.stateRestores.load(), restores + 1) << "an open window takes it for a new state";
    }
}

TEST_F (PresetFiles, LoadKeepsTheValueOfAParameterTheFileLacks)
{
    PresetManager manager (processor);
    testing_support::setParameter (processor, releaseID, 33.0f);
    // The file has a gain and nothing else. A load that reset the tree first would put the release
    // back to its default of 100, so 33 is a value that can only have been kept.
    manager.loadPresetFromFile (write ("Partial.zrv", "<PARAMETERS><PARAM id=\"gain\" value=\"2.0\"/></PARAMETERS>"));

    EXPECT_FLOAT_EQ (parameterValue (processor, gainID), 2.0f);
    EXPECT_FLOAT_EQ (parameterValue (processor, releaseID), 33.0f);
    EXPECT_FLOAT_EQ ((float) treeValue (processor, releaseID), 33.0f) << "the next save keeps it too";
}

TEST_F (PresetFiles, RefusedFilesChangeNothing)
{
    const auto subfolder = folder.getChildFile ("Folder.zrv");
    ASSERT_TRUE (subfolder.createDirectory());

    // Two of these hold a perfectly good preset and are turned down for their file name alone,
    // "Bright.xml" and "Bright". The PRESET root shows that the root's name is checked, although
    // its letter case is not.
    const std::pair<const char*, juce::File> cases[] = {
        { "a folder", subfolder },
        { "a missing file", folder.getChildFile ("Missing.zrv") },
        { "0 bytes", write ("Empty.zrv", {}) },
        { "another extension", write ("Bright.xml", presetText()) },
        { "no extension", write ("Bright", presetText()) },
        { "not XML", write ("Broken.zrv", "hello") },
        { "root PRESET", write ("Other.zrv", presetText ({}, "6.5", "PRESET")) },
        { "only white space", write ("Blank.zrv", " \r\n\t ") },
    };

    PresetManager manager (processor);
    // Row 36 and the Earlier folder differ from the starting state and from Downloads, where the
    // files lie. A refusal that fell back to defaults, or moved the dialogs' folder before
    // checking the file, would therefore alter the snapshot.
    manager.loadFactoryPreset (36);
    manager.updatePresetDirectory (home.home.getChildFile ("Earlier/x.zrv"));

    for (const auto& [what, file] : cases)
    {
        SCOPED_TRACE (what);
        const Snapshot before (processor, manager);
        manager.loadPresetFromFile (file);
        EXPECT_EQ (Snapshot (processor, manager), before);
        EXPECT_FALSE (applyPresetFile (processor, file));
    }
}

// A preset file can come from anyone. Each of these is refused as a whole and at once (a hang or a crash
// fails the run), here and in the sanitizer builds.
TEST_F (PresetFiles, HostileFilesAreRefusedAndChangeNothing)
{
    // What an entity or a document type would pull in, were it read: a preset that changes everything.
    const auto bait = write ("bait.zrv", presetText());
    const auto baitPath = bait.getFullPathName().toStdString();
    const std::string tail = "<PARAM id=\"gain\" value=\"6.5\"/></PARAMETERS>";
    // l0 is "ha", and each of l1 to l9 is ten references to the one before it. Expanding &l9;
    // would yield 10 to the power 9 copies of "ha", two billion characters, from a file of well
    // under a kilobyte.
    const auto laughs = []
    {
        std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMETERS [\n<!ENTITY l0 \"ha\">\n";
        for (int i = 1; i < 10; ++i)
            text += "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">\n";
        return text + "]>\n<PARAMETERS presetName=\"&l9;\"><PARAM id=\"gain\" value=\"6.5\"/></PARAMETERS>\n";
    }();
    const auto full = presetText (" presetName=\"Full\"").toStdString();
    // Puts a bad value into an otherwise complete preset, so the seven other parameters are valid
    // and must still not be applied. 1e999 is written as an ordinary number but is too large for a
    // double and turns into infinity.
    auto withGain = [] (const char* value)
    { return presetText ({}, value).toStdString(); };

    // Each text aims at one check. The nested tags take 7 bytes a level, so 10,000 levels make a
    // 70,000-byte file that only a depth limit can stop. The 10 MB file is well-formed, its bulk
    // sitting in a comment. The OTHER child shows that bad values count outside PARAM elements
    // too. In "F\xc3" the first byte of a two-byte character is followed by the closing quote.
    const std::pair<const char*, std::string> cases[] = {
        { "document type naming /dev/zero", "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMETERS SYSTEM \"/dev/zero\">\n<PARAMETERS>" + tail },
        { "entity naming /dev/zero", "<!DOCTYPE PARAMETERS [<!ENTITY z SYSTEM \"/dev/zero\">]>\n<PARAMETERS presetName=\"&z;\">" + tail },
        { "document type naming another preset", "<!DOCTYPE PARAMETERS SYSTEM \"" + baitPath + "\">\n<PARAMETERS>" + tail },
        { "entity naming another preset", "<!DOCTYPE PARAMETERS [<!ENTITY b SYSTEM \"" + baitPath + "\">]>\n<PARAMETERS>&b;" + tail },
        { "entity blow-up (a billion laughs)", laughs },
        { "100,000-deep nesting", "<PARAMETERS>" + repeated ("<a>", 100000) + repeated ("</a>", 100000) + tail },
        { "deeper than the limit, under the size cap", "<PARAMETERS>" + repeated ("<a>", 10000) + repeated ("</a>", 10000) + tail },
        { "a 10 MB file", replaced (full, "</PARAMETERS>", "<!--" + repeated ("0123456789", 1000000) + "--></PARAMETERS>") },
        { "gain nan", withGain ("nan") },
        { "gain -nan", withGain ("-nan") },
        { "gain inf", withGain ("inf") },
        { "gain -Infinity", withGain ("-Infinity") },
        { "gain 1e999", withGain ("1e999") },
        { "gain text", withGain ("loud") },
        { "gain empty", withGain ("") },
        { "a value nan in a child of another type", replaced (full, "<PARAM id=\"mode\" value=\"3.0\"/>", "<OTHER id=\"mode\" value=\"nan\"/>") },
        { "cut off in a tag", upTo (full, "ceiling", 4) },
        { "cut off after a child", upTo (full, "<PARAM id=\"gain\"") },
        { "cut off inside a reference", upTo (full, "<PARAM") + "<PARAM id=\"&#x" },
        { "broken UTF-8", replaced (full, "Full", "F\xc3") },
        { "a processing instruction between text and a tag", "<PARAMETERS>x<?p?>y" + tail },
    };

    PresetManager manager (processor);
    manager.loadFactoryPreset (36);

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        // One name is reused, so each case overwrites the one before. It carries the accepted
        // extension, which leaves the content as the reason for a refusal.
        const auto file = folder.getChildFile ("Hostile.zrv");
        // Bytes as they stand, broken sequences included.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        const Snapshot before (processor, manager);
        manager.loadPresetFromFile (file);
        EXPECT_EQ (Snapshot (processor, manager), before);
        // A text may be turned down while it is read or when its values are applied, and either
        // will do. The && also keeps applyPresetFile from being called when reading has already
        // failed.
        EXPECT_FALSE (readPresetFile (file).isValid() && applyPresetFile (processor, file));
    }

    // The same files' honest neighbour loads: the refusals were for the hostile part alone.
    manager.loadPresetFromFile (write ("Honest.zrv", presetText()));
    expectValuesOfPresetText (processor);
    EXPECT_EQ (manager.getCurrentPresetName(), "Honest");
}

TEST_F (PresetFiles, AFileOverTheCapIsRefusedBeforeItIsRead)
{
    // Claims a terabyte and holds none of it: reading it whole would take the disk's time or the memory.
    const auto file = folder.getChildFile ("Sparse.zrv");
    {
        // The inner scope closes the stream before truncate() changes the file's length. The file
        // begins with a good preset, so its opening bytes give no reason to refuse it.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.writeText (presetText(), false, false, nullptr);
    }
    // The cast comes before the shift because 1 << 40 does not fit an int. The result is
    // 1,099,511,627,776 bytes, and the part past the preset is a hole that reads as zeros.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) 1 << 40), 0);

    EXPECT_FALSE (readPresetFile (file).isValid());
}

TEST_F (PresetFiles, SavedNameKeepsEverythingTheUserTyped)
{
    // The extension is added unless the name already ends in it, in whatever letter case. Other
    // dots are part of the name: "v2.zrv.bak" ends in .bak and becomes "v2.zrv.bak.zrv".
    const std::pair<const char*, const char*> cases[] = {
        { "Master Bus", "Master Bus.zrv" },
        { "Vocal 1.5", "Vocal 1.5.zrv" },
        { "Mix.txt", "Mix.txt.zrv" },
        { "Late.Night", "Late.Night.zrv" },
        { "Club.zrv", "Club.zrv" },
        { "Loud.ZRV", "Loud.ZRV" },
        { "v2.zrv.bak", "v2.zrv.bak.zrv" },
    };

    for (const auto& [typed, written] : cases)
    {
        SCOPED_TRACE (typed);
        const auto target = folder.getChildFile ("names");
        // The folder is emptied for each case so that exactly one file can be expected in it. A
        // leftover temporary file or a second spelling of the name would push the count past 1.
        target.deleteRecursively();
        ASSERT_TRUE (target.createDirectory());
        PresetManager manager (processor);

        manager.savePresetToFile (target.getChildFile (typed));

        const auto files = target.findChildFiles (juce::File::findFilesAndDirectories, false);
        ASSERT_EQ (files.size(), 1);
        EXPECT_EQ (files[0].getFileName(), written);
        EXPECT_EQ (manager.getCurrentPresetName(), juce::File (written).getFileNameWithoutExtension());
        EXPECT_EQ (processor.getPresetName(), manager.getCurrentPresetName());
        EXPECT_EQ (manager.getPresetDirectory(), target);
        EXPECT_EQ (withPresetExtension (target.getChildFile (typed)), files[0]);
    }
}

TEST_F (PresetFiles, SavingOverAFileReplacesItAndLeavesNothingElse)
{
    PresetManager manager (processor);
    // The old content is over 5,000 characters, far longer than a preset. Had the save written
    // over the start of the file without cutting the rest, a tail of x's would remain after the
    // root and the load below would fail.
    const auto file = write ("Club.zrv", "an older preset, longer than the new one will be " + repeated ("x", 5000));

    testing_support::setParameter (processor, gainID, -4.0f);
    manager.savePresetToFile (file);

    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
    NVZarvelAudioProcessor other;
    ASSERT_TRUE (applyPresetFile (other, file));
    for (auto* id : allParameterIDs)
        EXPECT_EQ (parameterValue (other, *id), parameterValue (processor, *id)) << *id;
}

namespace
{
// A folder nobody can write into, root included (the immutable flag), for as long as it lives.
class ReadOnlyFolder
{
public:
    // The order matters: once the immutable flag is set, the kernel refuses permission changes on
    // the folder. The permission bits stop an ordinary user, while the flag is needed for root,
    // whom those bits do not hold back.
    explicit ReadOnlyFolder (const juce::File& f)
        : folder (f)
    {
        folder.setReadOnly (true);
        setImmutable (true);
    }

    // Undoes the constructor's steps in reverse. The flag has to go first, or the permissions
    // could not be restored and the temporary home could not be deleted.
    ~ReadOnlyFolder()
    {
        setImmutable (false);
        folder.setReadOnly (false);
    }

    // Setting the flag takes privileges and a file system that supports it, so the effect is
    // tested by trying to create a file. If that works the probe is removed again and the caller
    // skips its test.
    bool refusesWrites() const
    {
        const auto probe = folder.getChildFile ("probe");
        if (! probe.create().wasOk())
            return true;
        probe.deleteFile();
        return false;
    }

private:
    // Reads the current flags and alters a single bit, so other attributes of the folder survive.
    // Errors are passed over in silence, since refusesWrites() tells whether the lock took hold.
    void setImmutable (bool on) const
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close (fd);
    }

    juce::File folder;
};
} // namespace

TEST_F (PresetFiles, AFailedSaveLeavesNoFileAndKeepsNameRowAndFolder)
{
    PresetManager manager (processor);
    manager.loadFactoryPreset (11);
    const auto locked = folder.getChildFile ("Locked");
    ASSERT_TRUE (locked.createDirectory());
    const auto existing = locked.getChildFile ("Kept.zrv");
    ASSERT_TRUE (existing.replaceWithText ("the user's own file"));

    // Kept.zrv had to be written before this line, as nothing can be created in the folder
    // afterwards. The object is local, so the folder is unlocked on every way out of the test,
    // before the fixture removes its home.
    const ReadOnlyFolder readOnly (locked);
    if (! readOnly.refusesWrites())
        GTEST_SKIP() << "no folder can be made read-only here";

    for (auto* name : { "New preset", "Kept.zrv" })
    {
        SCOPED_TRACE (name);
        const Snapshot before (processor, manager);
        manager.savePresetToFile (locked.getChildFile (name));
        EXPECT_EQ (Snapshot (processor, manager), before);

        const auto left = locked.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
        ASSERT_EQ (left.size(), 1) << left[left.size() - 1].getFileName();
        // An immutable folder protects its list of entries, not the bytes of the files in it. For
        // root, a save that opened Kept.zrv and wrote in place would succeed, and this comparison
        // would catch it.
        EXPECT_EQ (existing.loadFileAsString(), "the user's own file");
    }
    EXPECT_EQ (processor.getPresetName(), "12. Pop Soft Air");
}

// A host saves its project on a thread of its own while the window loads preset files: every state it
// takes is whole, named either before or after a load, never with the name the file carried.
TEST_F (PresetFiles, LoadWhileTheHostSavesGivesItWholeStates)
{
    PresetManager manager (processor);
    const auto a = write ("Alpha.zrv", presetText (" presetName=\"carried\"", "6.5"));
    const auto b = write ("Beta.zrv", presetText (" presetName=\"carried\"", "-6.5"));
    // Set before the thread starts, so that even the host's first save finds one of the two
    // permitted names.
    manager.setCurrentPresetName ("Alpha");

    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::thread host ([&]
                      {
        while (! done)
        {
            const auto chunk = saveState (processor);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            const auto name = xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String();
            // The null test comes first and keeps the child count from touching a missing element.
            // Eight children means one for each parameter. The name "carried" from inside the
            // files counts as torn, as it would mean the tree became visible before it was
            // renamed.
            if (xml == nullptr || (name != "Alpha" && name != "Beta") || xml->getNumChildElements() != 8)
                ++torn;
        } });

    // Even rounds load Beta and odd ones Alpha, so round 199 ends on Alpha, the name checked last.
    for (int i = 0; i < 200; ++i)
        manager.loadPresetFromFile (i % 2 == 0 ? b : a);

    // Must come before the join, because the host's loop runs until it sees the flag.
    done = true;
    host.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (manager.getCurrentPresetName(), "Alpha");
}
