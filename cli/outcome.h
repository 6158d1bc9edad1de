// Whether the update the CLI ran succeeded, judged as the operator would: from the success text
// that the active window shows at the end of the run.
#pragma once

// Updater " Program Ok ", Loader "Successfully updated", Upgrade "Program OK" with, in
// multi-device mode, no image left to write.
bool RunSucceeded();
