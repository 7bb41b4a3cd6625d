#pragma once

#include <string>

// The full path of the file `name` that travels with the program: in the
// current directory when it is there, else in the program's own folder (the
// player may start it from a shortcut or a launcher that sets another current
// directory). When it is in neither, the path in the program's folder, so that
// a message names where it should be.
std::string FileBesideProgram(const char* name);
