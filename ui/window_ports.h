// The port steps the three main windows share: the first opening they arrange at start and the
// closing of the port when the window closes.
#pragma once

// OpenedPort one below ConfiguredPort, so that the first update opens the port.
void ArrangeFirstOpening();
// Closes the configured port when it is the one opened last, that is when it is open.
void CloseOpenedPort();
