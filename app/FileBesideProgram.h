#pragma once

#include <string>

// The full path of the file `name` that travels with the program, in the
// program's own folder: never the current directory, where a launcher, a
// shortcut or a downloads folder may hold a file of anyone's making for the
// program to read with administrator rights. Empty when the program's path
// does not fit a path buffer.
std::string FileBesideProgram(const char* name);
