// A build configuration for the window tests: the example family's keyword sets with an identity
// that each test chooses, and no carried image.
#pragma once

// An empty identity stands for a build that carries none.
void SetTestIdentity(const char* identity);
