// The "upgrade" example build: an identity that chooses the Upgrade window in multi-device mode,
// over the keyword sets and board names of the example family.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("DRV MX 03.01.00.12", "DRV40 03.01", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
