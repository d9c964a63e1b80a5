// The committed sample deliveries the tests open are all there.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace velview {
namespace {

TEST(Samples, SamplesArePresent) {
    for (const char* name : test::kSampleNames)
        EXPECT_TRUE(std::filesystem::is_directory(test::kSamples / name))
            << "samples/deliveries/" << name << " is missing: scripts/make-samples.py makes the samples";
}

}  // namespace
}  // namespace velview
