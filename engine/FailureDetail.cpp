/*
 * Builds failure details from a stream's error text or from a read result's refusal.
 */
#include "FailureDetail.h"

#include "FileStream.h"

FailureDetail StreamFailure(const char* action, const std::string& path, const CFileStream& stream)
{
    return {action, path, stream.ErrorText()};
}

std::string ReadReason(ReadResult result, const CFileStream& stream)
{
    // A refusing check has its own text; only a failed read takes the stream's reason.
    return result.Fault() == ReadFault::ReadFailed ? stream.ErrorText() : result.Text();
}

FailureDetail ReadFailure(const std::string& path, ReadResult result, const CFileStream& stream)
{
    return {"cannot read", path, ReadReason(result, stream)};
}
