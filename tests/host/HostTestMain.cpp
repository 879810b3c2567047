/*
 * Starts the hosted plug-in tests and gives them the host and the bundle locations. The main
 * function copies the paths and the LV2 URI from the command line into shared strings, then
 * RUN_ALL_TESTS sets up the environment that creates the one host of the run. The pointer behind
 * testHost is set only between SetUp and TearDown, so no static initialiser may call it.
 */
#include "HostTestSupport.h"

namespace
{
juce::String vst3Bundle, lv2Bundle, lv2Uri;

std::unique_ptr<host::PluginHost> pluginHost;

// JUCE's hosting wants a message manager for the whole run; the format manager lives inside it.
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        pluginHost = std::make_unique<host::PluginHost>();
    }

    void TearDown() override
    {
        pluginHost.reset();
        juceInit.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};
} // namespace

namespace host
{
PluginHost& testHost() { return *pluginHost; }

PluginLocation builtPlugin (const juce::String& format)
{
    if (format == "VST3")
        return { format, vst3Bundle, {} };

    return { format, lv2Bundle, lv2Uri };
}
} // namespace host

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        // "--lv2-uri=x" does not start with "--lv2=", so the order of these branches does not
        // matter. Only the first "=" splits, so a value may contain more of them.
        if (arg.startsWith ("--vst3="))
            vst3Bundle = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (arg.startsWith ("--lv2="))
            lv2Bundle = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (arg.startsWith ("--lv2-uri="))
            lv2Uri = arg.fromFirstOccurrenceOf ("=", false, false);
    }

    ::testing::AddGlobalTestEnvironment (new HostEnvironment());
    return RUN_ALL_TESTS();
}
