/*
 * Constructs the inspector attributes directly and reads back their fields, covering explicit
 * arguments and defaults.
 */
#include "toolkit/utilities/editor_attributes.h"

#include <gtest/gtest.h>

using namespace Trevalin;

namespace {

TEST(InspectorAttributes, ConstructorsStoreTheirDataWithTheDocumentedDefaults) {
  const GroupAttribute bare;
  EXPECT_EQ(bare.PrefixText, "");
  // The default depends on the constructor: false without a prefix, but true once a prefix is
  // given, unless the second argument overrides it.
  EXPECT_FALSE(bare.OnlyShowPrefixIfNotExpanded);
  const GroupAttribute prefixed("Stats");
  EXPECT_EQ(prefixed.PrefixText, "Stats");
  EXPECT_TRUE(prefixed.OnlyShowPrefixIfNotExpanded);
  EXPECT_FALSE(GroupAttribute("Stats", false).OnlyShowPrefixIfNotExpanded);

  const CustomHeaderAttribute header("Speed");
  EXPECT_EQ(header.Name, "Speed");
  EXPECT_FALSE(header.IsTitle);
  EXPECT_TRUE(CustomHeaderAttribute("Speed", true).IsTitle);

  EXPECT_EQ(ClampAttribute(-1, 2).ClampLimits, engine::Vec2(-1, 2));
  EXPECT_EQ(MultilineCustom().Lines, 3);
  EXPECT_EQ(MultilineCustom(5).Lines, 5);
}

}  // namespace
