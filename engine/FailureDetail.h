#pragma once

#include "ReadResult.h"

#include <string>

class CFileStream;

// What a terminal adds to a failure's message: what could not be done to
// which file, and why, in English ("cannot create", ".../$$$temp.lod",
// "Permission denied"). The installer's boxes do not show it.
struct FailureDetail {
    std::string action;
    std::string path;
    std::string reason;
};

// The stream's last failure, where an open, create, read or write failed.
FailureDetail StreamFailure(const char* action, const std::string& path, const CFileStream& stream);
// Why a reader refused: the check that refused the file, or the stream's
// failure where the reading itself failed.
std::string ReadReason(ReadResult result, const CFileStream& stream);
FailureDetail ReadFailure(const std::string& path, ReadResult result, const CFileStream& stream);
