// The test build "wakeselector1": the Loader window with an identity that holds a keyword of
// wake-up selector 1 ("NX"), over the example family's names.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("VLR NX 01.04.02.07", "VLR9 01.04", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
