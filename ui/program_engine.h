// What every main window's update session is given by the desktop program: the one link to the
// configured port and the one table of the images the build carries.
#pragma once

#include "engine/link.h"
#include "engine/update_session.h"
#include "images/region_table.h"

// The link of the program port (ui/program_port.h), whichever is current.
Link& ProgramLink();
// Built on first use, once per program.
const RegionTable& CarriedImages();
