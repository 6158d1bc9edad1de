// The programming run after a successful search: version, image, size and suitability checks,
// programming mode, the write itself and its outcome; multi-device follow-ups.
#pragma once

struct RunState;

// 0 when the run ends; in a multi-device run 1 for a device already written, else the images
// still pending after a successful write.
int ProgramDevice(RunState& run);
