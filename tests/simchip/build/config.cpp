// The test build "simchip": the Updater window over the example family's names, carrying the test
// program that the simulated chip's bootloader writes and starts.
#include "configs/example_family.h"

constinit const BuildConfig TheBuildConfig =
    ExampleFamilyConfig("KST CB 02.07.01.05", "KST22 02.07", KESTREL_ACCESS_STRING,
                        KESTREL_SCRAMBLE_KEY, __DATE__, __TIME__);
