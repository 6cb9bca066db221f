#pragma once

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <string>

// The two bundle formats, for test suites that run once on each: the LV2 bundle exists only where
// the build makes it (KOVALTO_HOST_HAS_LV2, set per host-side test program).
namespace host
{
    struct BundleFormat
    {
        const char* name;
        std::unique_ptr<HostedPlugin> (*load) (juce::String& error, double sampleRate, int blockSize);
        bool built;

        friend void PrintTo (const BundleFormat& f, std::ostream* os) { *os << f.name; }
    };

    inline const BundleFormat bundleFormats[] = {
        { "VST3", &HostedPlugin::loadVst3, true },
        { "LV2", &HostedPlugin::loadLv2, KOVALTO_HOST_HAS_LV2 != 0 },
    };

    // Names the instances of a suite after the format: Bundles/Suite.Test/VST3.
    inline std::string bundleFormatName (const ::testing::TestParamInfo<BundleFormat>& info)
    {
        return info.param.name;
    }
}
