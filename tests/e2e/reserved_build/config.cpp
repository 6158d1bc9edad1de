// The test build "reserved67": the Updater window over the example family's names, carrying the
// image of tests/tools/data/reserved_67.manifest.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("KST CB 02.07.01.05", "KST22 02.07", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
