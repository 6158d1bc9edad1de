// Whether the update the CLI ran succeeded, judged from what the active window shows at its end.
#pragma once

// Updater " Program Ok ", Loader "Successfully updated", Upgrade "Program OK" with, in
// multi-device mode, no image left to write.
bool RunSucceeded();
