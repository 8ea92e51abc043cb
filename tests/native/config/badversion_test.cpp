// The library built with a malformed version text: build_context yields no
// context and the version's error, which run_app reports in one line before
// it ends with exit status 101.
#include <gtest/gtest.h>

#include "config/app_context.h"

namespace lyrvan::test {
config::AssetStore fixture_store();
namespace {

TEST(BadVersionBuild, BuildContextFailsWithTheVersionsError) {
    std::string error;
    auto ctx = config::build_context(fixture_store(), &error);
    EXPECT_FALSE(ctx);
    EXPECT_NE(error.find("2.20.x"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(config::kStartupFailureExit, 101);
}

}  // namespace
}  // namespace lyrvan::test
