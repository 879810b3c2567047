/*
 * Fills the preset bar and the burger menu and carries out what the user picks in them. The preset
 * list and the arrow buttons act on the preset manager directly and then refresh the text shown.
 * Menu choices take a longer way: the menu's callback posts the result, and runMenuAction carries
 * it out if the window is still there and showing. Work that is posted holds a safe pointer,
 * because the window can close before it runs.
 */
#include "editor/PluginEditor.h"

namespace
{
// Ids start at 1 because a combo box uses 0 for "nothing selected". Factory preset n has id n + 2,
// so the first is 2 and preset 249 is 251.
constexpr int loadCustomPresetItem = 1, firstFactoryPresetItem = 2;

enum MenuResult
{
    // Starts at 1 because a menu closed without a choice reports 0, which runMenuAction lets fall
    // through to its default case.
    resetResult = 1,
    savePresetResult,
    loadPresetResult,
    manualResult,
    helpResult
};

// Settings of the plug-in's identity (cmake/PluginIdentity.cmake).
const char* const manualPageAddress = ZARVEL_MANUAL_URL;
const char* const contactPageAddress = ZARVEL_CONTACT_URL;
} // namespace

void NVZarvelAudioProcessorEditor::setupTaskbar()
{
    // The buttons keep plain pointers to these look-and-feels, so the constructor has to create
    // them before this runs.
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
    burgerButton.onClick = [this]
    { showBurgerMenuDropdown(); };
    saveButton.onClick = [this]
    { onPresetSaveClicked(); };

    presetDropdown.setLookAndFeel (presetDropdownLookAndFeel.get());
    presetDropdown.clear (juce::dontSendNotification);
    presetDropdown.addItem ("Load Custom Preset...", loadCustomPresetItem);
    presetDropdown.addSeparator();
    // Numbers the names consecutively in the order given, which has to be the order
    // loadFactoryPreset counts in, as the id is turned back into an index by subtraction.
    presetDropdown.addItemList (presetManager->getFactoryPresetNames(), firstFactoryPresetItem);
    presetDropdown.onChange = [this]
    { onPresetDropdownChanged(); };
    addAndMakeVisible (presetDropdown);

    for (auto* button : { &previousButton, &nextButton })
    {
        button->setLookAndFeel (presetNavLookAndFeel.get());
        button->setClickingTogglesState (false);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
    }

    // Previous stops at Default; next goes round through Default.
    previousButton.onClick = [this]
    {
        const auto index = presetManager->getCurrentPresetIndex();
        // Covers both index 0, the first factory preset, and -1, which stands for no factory
        // preset; from either one, previous loads Default.
        if (index <= 0)
            presetManager->loadDefaultPreset();
        else
            presetManager->loadFactoryPreset (index - 1);
        updatePresetDropdownText();
    };
    nextButton.onClick = [this]
    {
        const auto index = presetManager->getCurrentPresetIndex();
        if (index == -1)
            presetManager->loadFactoryPreset (0);
        else if (index >= 249)
            presetManager->loadDefaultPreset();
        else
            presetManager->loadFactoryPreset (index + 1);
        updatePresetDropdownText();
    };

    updatePresetDropdownText();
}

void NVZarvelAudioProcessorEditor::onPresetDropdownChanged()
{
    // The id is 0 when no item is selected, and then neither branch runs.
    const auto id = presetDropdown.getSelectedId();

    if (id == loadCustomPresetItem)
    {
        loadCustomPreset();
    }
    else if (id >= firstFactoryPresetItem)
    {
        // Id 7, for example, loads factory preset 5.
        presetManager->loadFactoryPreset (id - firstFactoryPresetItem);
        updatePresetDropdownText();
        postRelayout();
    }
}

void NVZarvelAudioProcessorEditor::postRelayout()
{
    // Posted so that the layout runs after the combo box has finished its change callback. The
    // pointer is tested on the message thread, where the window is also destroyed, so it cannot
    // vanish between the test and the call.
    juce::MessageManager::callAsync ([safe = SafeEditor (this)]
                                     {
        if (safe != nullptr && safe->isShowing())
            safe->resized(); });
}

juce::PopupMenu NVZarvelAudioProcessorEditor::createBurgerMenu()
{
    juce::PopupMenu menu;
    menu.addItem (resetResult, "Reset");
    menu.addSeparator();
    menu.addItem (savePresetResult, "Save Preset");
    menu.addItem (loadPresetResult, "Load Preset");
    menu.addSeparator();
    menu.addItem (manualResult, "Manual");
    menu.addItem (helpResult, "Help");
    // Shares the preset list's look, so rows and text in both menus follow the one scale that
    // resized() sets.
    menu.setLookAndFeel (presetDropdownLookAndFeel.get());
    return menu;
}

juce::PopupMenu::Options NVZarvelAudioProcessorEditor::burgerMenuOptions()
{
    // Rows as tall as the window's scale makes them, so the text drawn for that scale fits.
    return juce::PopupMenu::Options()
        .withTargetComponent (&burgerButton)
        .withStandardItemHeight (presetDropdownLookAndFeel->getMenuItemHeight());
}

void NVZarvelAudioProcessorEditor::showBurgerMenuDropdown()
{
    // showMenuAsync returns at once. The result is posted once more, so that an action which opens
    // a dialog or changes the window starts after the menu's own callback has returned.
    createBurgerMenu().showMenuAsync (burgerMenuOptions(), [safe = SafeEditor (this)] (int result)
                                      { juce::MessageManager::callAsync ([safe, result]
                                                                         { runMenuAction (safe, result); }); });
}

void NVZarvelAudioProcessorEditor::runMenuAction (SafeEditor editor, int result)
{
    // Static and given a safe pointer because the window may be gone by now; this test has to
    // precede any use of it.
    if (editor == nullptr || ! editor->isShowing())
        return;

    switch (result)
    {
        case resetResult:
            editor->resetAllParameters();
            break;
        case savePresetResult:
            editor->onPresetSaveClicked();
            break;
        case loadPresetResult:
            editor->loadCustomPreset();
            break;
        case manualResult:
            juce::URL (manualPageAddress).launchInDefaultBrowser();
            break;
        case helpResult:
            juce::URL (contactPageAddress).launchInDefaultBrowser();
            break;
        default:
            break;
    }
}

void NVZarvelAudioProcessorEditor::resetAllParameters()
{
    if (! isShowing())
        return;

    // No gesture around the writes: the host sees one single change per parameter.
    for (auto* parameter : processorRef.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* treeParameter = apvts.getParameter (ranged->paramID))
            {
                // Default and value are both in the normalised 0 to 1 range. setValue stores the
                // value without telling anyone; the call after it informs the listeners, and
                // through them the host and the attached controls.
                const auto value = treeParameter->getDefaultValue();
                treeParameter->setValue (value);
                treeParameter->sendValueChangedMessageToListeners (value);
            }

    // The name changes in a later message, once the writes above are finished, and the window is
    // tested again because it may have closed in between.
    juce::MessageManager::callAsync ([safe = SafeEditor (this)]
                                     {
        if (safe == nullptr || ! safe->isShowing())
            return;
        safe->presetManager->setCurrentPresetName ("Default");
        safe->updatePresetDropdownText(); });
}
