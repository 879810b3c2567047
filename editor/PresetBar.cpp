#include "editor/PluginEditor.h"

void NVZarvelAudioProcessorEditor::setupTaskbar()
{
    const std::pair<juce::TextButton*, juce::LookAndFeel*> buttons[] = {
        { &burgerButton, burgerMenuLookAndFeel.get() },
        { &saveButton, presetSaveLookAndFeel.get() },
    };
    for (const auto& [button, look] : buttons)
    {
        button->setLookAndFeel (look);
        button->setClickingTogglesState (false);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }

    presetDropdown.setLookAndFeel (presetDropdownLookAndFeel.get());
    presetDropdown.clear (juce::dontSendNotification);
    presetDropdown.addItem ("Load Custom Preset...", 1);
    presetDropdown.addSeparator();
    presetDropdown.addItemList (presetManager->getFactoryPresetNames(), 2);
    addAndMakeVisible (presetDropdown);

    for (auto* button : { &previousButton, &nextButton })
    {
        button->setLookAndFeel (presetNavLookAndFeel.get());
        button->setClickingTogglesState (false);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }

    updatePresetDropdownText();
}
