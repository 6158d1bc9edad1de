// The "updater" example build: an identity that chooses the Updater window,
// over the keyword sets and board names of the example family.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("KST CB 02.07.01.05", "KST22 02.07", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
