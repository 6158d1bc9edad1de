// The "upgrade" example build: an identity that chooses the Upgrade window in multi-device mode,
// over the keyword sets and board names of the example family.
#include "app/build_config.h"
#include "configs/example_family.h"

const BuildConfig TheBuildConfig = {
    .firmwareIdentity = "DRV MX 03.01.00.12",
    .fallbackIdentity = "DRV40 03.01",
    .upgradeKeywords = ExampleUpgradeKeywords,
    .updaterOverrideKeyword = ExampleOverrideKeyword,
    .loaderKeywords = ExampleLoaderKeywords,
    .noLogoKeywords = ExampleNoLogoKeywords,
    .primaryLogoKeywords = ExamplePrimaryLogoKeywords,
    .wakeSelector2Keyword = ExampleWakeSelector2Keyword,
    .wakeSelector1Keywords = ExampleWakeSelector1Keywords,
    .multiDeviceKeyword = ExampleMultiDeviceKeyword,
    .boardNames = ExampleBoardNames,
    .boardName32 = ExampleBoardName32,
    .preparationName8 = ExamplePreparationName8,
    .preparationName9 = ExamplePreparationName9,
    .accessString = KESTREL_ACCESS_STRING,
    .scrambleConstant = KESTREL_SCRAMBLE_KEY,
    .buildDate = __DATE__,
    .buildTime = __TIME__,
};
