// The "updater" example build: an identity that chooses the Updater window,
// over the keyword sets and board names of the example family.
#include "app/build_config.h"
#include "configs/example_family.h"

const BuildConfig TheBuildConfig = {
    .firmwareIdentity = "KST CB 02.07.01.05",
    .fallbackIdentity = "KST22 02.07",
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
