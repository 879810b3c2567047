#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <stdlib.h>

namespace testing_support
{
// A home of its own for one test, with its Documents folder where the framework looks for it; the
// environment comes back as it was and the home is removed on destruction. mkdtemp, because ctest runs
// tests as parallel processes that would race for one name.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zarvel-home-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            home = juce::File (pattern);

        for (auto* name : { "HOME", "XDG_DOCUMENTS_DIR" })
        {
            const auto* value = std::getenv (name);
            saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
        }

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DOCUMENTS_DIR", documents().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        for (const auto& [name, value] : saved)
        {
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }

        if (home != juce::File())
            home.deleteRecursively();
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    bool isReady() const { return home.isDirectory() && juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) == documents(); }

    juce::File documents() const { return home.getChildFile ("Documents"); }
    juce::File presetFolder() const { return documents().getChildFile ("NV Zarvel Presets"); }

    juce::File home;

private:
    std::map<std::string, std::optional<std::string>> saved;
};
} // namespace testing_support
