// The maker's identity as the VST3 module's factory publishes it: the name, web address and contact address
// that a host shows next to the plug-in.
#include "HostTestSupport.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
// The module's shared object inside the bundle, for this machine's architecture.
juce::File vst3Binary (const juce::File& bundle)
{
    for (const auto& dir : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
        for (const auto& so : dir.findChildFiles (juce::File::findFiles, false, "*.so"))
            return so;
    return {};
}
} // namespace

TEST (HostIdentity, Vst3FactoryNamesTheMakersWebAddressAndContact)
{
    const auto binary = vst3Binary (juce::File (host::builtPlugin ("VST3").bundle));
    ASSERT_TRUE (binary.existsAsFile()) << "no module binary in " << host::builtPlugin ("VST3").bundle;

    void* module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<EntryFn> (dlsym (module, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFn> (dlsym (module, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (module));

    Steinberg::PFactoryInfo info;
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    factory->release();
    exit();
    dlclose (module);

    EXPECT_STREQ (info.vendor, ZARVEL_COMPANY_NAME);
    EXPECT_STREQ (info.url, ZARVEL_COMPANY_WEBSITE);
    EXPECT_STREQ (info.email, ZARVEL_COMPANY_EMAIL);
}
