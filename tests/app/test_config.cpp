// A build configuration without a firmware identity, so that the fallback identity shows, with a
// fixed build date and time.
#include "app/build_config.h"

const BuildConfig TheBuildConfig = {
    .firmwareIdentity = nullptr,
    .fallbackIdentity = "TST7 01.02",
    .upgradeKeywords = {"UP1", "UP2", "UP3", "UP4", "UP5", "UP6", "UP7", "UP8", "UP9", "UPX"},
    .updaterOverrideKeyword = "XLD",
    .loaderKeywords = {"LD", "LD1", "LD2", "LD3", "LD4", "LD5", "LD6", "LD7", "LD8", "LD9", "LDA",
                       "LDB", "QZ"},
    .noLogoKeywords = {"XLD", "NL"},
    .primaryLogoKeywords = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"},
    .wakeSelector2Keyword = "W2",
    .wakeSelector1Keywords = {"W11", "W12", "W13", "W14", "W15", "W16"},
    .multiDeviceKeyword = "MD",
    .boardNames = {"B2",  "B3",  "B4",  "B5",  "B6",  "B7",  "B8",  "B9",
                   "B10", "B11", "B12", "B13", "B14", "B15", "B16", "B17",
                   "B18", "B19", "B20", "B21", "B22", "B23", "B24", "B25"},
    .boardName32 = "B32",
    .preparationName8 = "P8",
    .preparationName9 = "P9",
    .accessString = "ABCDEFGHIJKLMNO",
    .scrambleConstant = 0x5A,
    .buildDate = "Jul  9 2021",
    .buildTime = "08:33:26",
};
