// The "loader" example build: an identity that chooses the Loader window,
// over the keyword sets and board names of the example family.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("VLR TQ 01.04.02.07", "VLR9 01.04", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
