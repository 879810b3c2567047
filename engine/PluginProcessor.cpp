/*
 * Connects the signal chain to the host: it declares the parameters, copies their values into
 * atomics, and saves and restores the parameter tree. Parameter changes and restores both go
 * through updateParameters, which reads the tree into the mirrors. State leaves through copyState
 * as XML and comes back through readStateChunk and restoreState. stateLock covers copying,
 * replacing and naming, so a save cannot catch a tree that is half replaced.
 */
#include "engine/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/ParameterState.h"
#include "engine/Parameters.h"
#include "engine/StateChunk.h"

namespace
{
const juce::String pluginName { "Zarvel True Peak Limiter" };
const juce::Identifier presetNameProperty { "presetName" };

// Each float parameter moves in steps of 0.1 on a linear range (skew 1). The 1 beside the ID is
// JUCE's parameter version hint.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id,
                                                      const juce::String& name,
                                                      float minimum,
                                                      float maximum,
                                                      float defaultValue,
                                                      const juce::String& label)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                        name,
                                                        juce::NormalisableRange<float> { minimum, maximum, 0.1f, 1.0f },
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}
} // namespace

NVZarvelAudioProcessor::NVZarvelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (auto* id : allParameterIDs)
        apvts.addParameterListener (*id, this);

    // Set here so that the equaliser has its setter before prepareToPlay first prepares it.
    airEQ.setPrototypeSetter (&NVZarvelAudioProcessor::airPrototypeSetter);
}

// The listener is this object, so it has to be taken off each parameter before it goes away.
NVZarvelAudioProcessor::~NVZarvelAudioProcessor()
{
    for (auto* id : allParameterIDs)
        apvts.removeParameterListener (*id, this);
}

// The order here is the one allParameterIDs repeats, so a new parameter has to go into both.
juce::AudioProcessorValueTreeState::ParameterLayout NVZarvelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (gainID, gainName, -24.0f, 24.0f, 0.0f, "dB"));
    layout.add (makeFloat (ceilingID, ceilingName, -24.0f, 0.0f, -0.1f, "dBTP"));
    layout.add (makeFloat (releaseID, releaseName, 1.0f, 100.0f, 100.0f, "%"));
    layout.add (makeFloat (attackID, attackName, 1.0f, 100.0f, 100.0f, "%"));
    layout.add (makeFloat (lookaheadID, lookaheadName, 2.0f, 20.0f, 5.0f, "ms"));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { airID, 1 }, airName, true));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { truePeakID, 1 }, truePeakName, true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { modeID, 1 },
                                                              modeName,
                                                              juce::StringArray (kModeNames, 5),
                                                              0));
    return layout;
}

// The tree hands out plain floats for every kind of parameter: switches count as on above 0.5, and
// the mode is rounded to its index.
NVZarvelAudioProcessor::ParameterValues NVZarvelAudioProcessor::readParameterTree() const
{
    auto value = [this] (const juce::String& id)
    { return apvts.getRawParameterValue (id)->load(); };

    return { value (gainID),
             value (ceilingID),
             value (releaseID),
             value (attackID),
             value (lookaheadID),
             value (airID) > 0.5f,
             value (truePeakID) > 0.5f,
             juce::roundToInt (value (modeID)) };
}

NVZarvelAudioProcessor::ParameterValues NVZarvelAudioProcessor::readMirrors() const
{
    return { gainDb.load(), ceilingDb.load(), releasePercent.load(), attackPercent.load(), lookaheadMs.load(), airEnabled.load(), truePeakEnabled.load(), modeIndex.load() };
}

// Each mirror is stored on its own, so a reader on another thread can see a mix of old and new
// values for a moment. applyPendingChanges reads the tree again for that reason.
void NVZarvelAudioProcessor::updateParameters()
{
    const auto values = readParameterTree();
    gainDb = values.gain;
    ceilingDb = values.ceiling;
    releasePercent = values.release;
    attackPercent = values.attack;
    lookaheadMs = values.lookahead;
    airEnabled = values.air;
    truePeakEnabled = values.truePeak;
    modeIndex = values.mode;
}

const juce::String NVZarvelAudioProcessor::getName() const
{
    return pluginName;
}

// The lookahead is in milliseconds: the default of 5 gives 0.005 seconds.
double NVZarvelAudioProcessor::getTailLengthSeconds() const
{
    return (double) lookaheadMs.load() / 1000.0;
}

// Accepts mono to mono and stereo to stereo; input and output must match because the audio is
// processed in place.
bool NVZarvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* NVZarvelAudioProcessor::createEditor()
{
    return new NVZarvelAudioProcessorEditor (*this, apvts);
}

void NVZarvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*copyState().createXml(), destData);
}

void NVZarvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that yields no XML leaves the current state untouched.
    if (const auto xml = readStateChunk (data, sizeInBytes))
        restoreState (juce::ValueTree::fromXml (*xml));
}

// Returns false without changing anything when the root type does not match, ignoring case. An
// invalid tree has an empty type and is turned away here too.
bool NVZarvelAudioProcessor::restoreState (const juce::ValueTree& tree)
{
    if (! tree.getType().toString().equalsIgnoreCase (apvts.state.getType().toString()))
        return false;

    {
        const juce::ScopedLock lock (stateLock);
        restoreParameterTree (apvts, tree);
        // parameterChanged does nothing while the processor is unprepared, so a restore made then
        // would leave the mirrors stale without this call.
        updateParameters();
    }

    ++stateRestores;
    return true;
}

// Returns a separate copy, so the caller can turn it into XML after the lock is released.
juce::ValueTree NVZarvelAudioProcessor::copyState()
{
    const juce::ScopedLock lock (stateLock);
    return apvts.copyState();
}

// Gives an empty string when no name has been stored.
juce::String NVZarvelAudioProcessor::getPresetName()
{
    const juce::ScopedLock lock (stateLock);
    return apvts.state.getProperty (presetNameProperty).toString();
}

void NVZarvelAudioProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    // Kept as a property of the tree's root, so the name is saved and restored together with the
    // parameters.
    apvts.state.setProperty (presetNameProperty, name, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NVZarvelAudioProcessor();
}
