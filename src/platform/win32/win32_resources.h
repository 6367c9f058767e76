// The numbers of the program file's resources, shared by its resource script and the code.
#pragma once

#define ZIRKONA_ICON 1
