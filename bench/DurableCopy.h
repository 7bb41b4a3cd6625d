#pragma once

#include <string>

// The baseline a rewrite is measured against: a plain copy of the file through
// a 1 MiB buffer, then the copy pushed to the disk. False on any failure.
bool DurableCopy(const std::string& from, const std::string& to);
