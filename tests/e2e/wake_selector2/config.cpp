// The test build "wakeselector2": the Loader window with an identity that holds the keyword of
// wake-up selector 2 ("WK2"), over the example family's names.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("VLR WK2 01.04.02.07", "VLR9 01.04", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
