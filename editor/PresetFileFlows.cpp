// The window's two preset-file flows: a dialog chooses the file, a step posted from its result loads or
// saves it.
#include "editor/PluginEditor.h"
#include "presets/PresetFile.h"

namespace
{
std::unique_ptr<juce::FileChooser> makeDialog (const juce::String& title, const juce::File& folder)
{
    return std::make_unique<juce::FileChooser> (title, folder, "*.zrv", true, false, nullptr);
}

// The dialog cannot go inside its own result function, so the result function hands it to a step posted
// to the message thread, with the file chosen (none when cancelled).
template <typename Step>
void launch (std::unique_ptr<juce::FileChooser> dialog, int flags, Step step)
{
    auto* chooser = dialog.release();
    chooser->launchAsync (flags, [chooser, step] (const juce::FileChooser&)
                          {
        // callAsync wants a copyable function: the shared pointer carries the dialog to the step, which takes it over.
        auto held = std::make_shared<std::unique_ptr<juce::FileChooser>> (chooser);
        juce::MessageManager::callAsync ([held, step]
                                         {
            const auto file = (*held)->getResult();
            step (std::move (*held), file); }); });
}
} // namespace

void NVZarvelAudioProcessorEditor::loadCustomPreset()
{
    if (presetManager == nullptr)
        return;

    launch (makeDialog ("Load Preset", presetManager->getPresetDirectory()),
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            [safe = SafeEditor (this)] (std::unique_ptr<juce::FileChooser> dialog, const juce::File& file)
            { loadChosenPreset (safe, std::move (dialog), file); });
}

void NVZarvelAudioProcessorEditor::onPresetSaveClicked()
{
    if (presetManager == nullptr)
        return;

    // The dialog asks before it replaces a file the user picked.
    launch (makeDialog ("Save Preset", presetManager->getPresetDirectory()),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
            [safe = SafeEditor (this)] (std::unique_ptr<juce::FileChooser> dialog, const juce::File& file)
            { saveChosenPreset (safe, std::move (dialog), file); });
}

void NVZarvelAudioProcessorEditor::loadChosenPreset (SafeEditor editor, std::unique_ptr<juce::FileChooser>, const juce::File& file)
{
    if (editor == nullptr || ! editor->isShowing() || editor->presetManager == nullptr)
        return;

    if (! file.existsAsFile() || ! hasPresetExtension (file) || file.getSize() <= 0)
        return;

    editor->presetManager->loadPresetFromFile (file);
    editor->updatePresetDropdownText();
    editor->postRelayout();
}

void NVZarvelAudioProcessorEditor::saveChosenPreset (SafeEditor editor, std::unique_ptr<juce::FileChooser>, const juce::File& file)
{
    if (editor == nullptr || ! editor->isShowing() || editor->presetManager == nullptr || file == juce::File())
        return;

    const auto target = withPresetExtension (file);
    const auto save = [editor, target]
    {
        if (editor == nullptr || editor->presetManager == nullptr)
            return;
        editor->presetManager->savePresetToFile (target);
        editor->updatePresetDropdownText();
    };

    // The dialog only asked about the name as typed: "Vocal" passes its check while "Vocal.zrv" is there.
    if (target == file || ! target.exists())
        return save();

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                        "File already exists",
                                        "There's already a file called: " + target.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
                                        "Overwrite",
                                        "Cancel",
                                        editor.getComponent(),
                                        juce::ModalCallbackFunction::create ([save] (int overwrite)
                                                                             {
                                            if (overwrite != 0)
                                                save(); }));
}
