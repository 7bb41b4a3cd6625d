#include "FailureDetail.h"

#include "FileStream.h"

FailureDetail StreamFailure(const char* action, const std::string& path, const CFileStream& stream)
{
    return {action, path, stream.ErrorText()};
}

FailureDetail ReadFailure(const std::string& path, ReadResult result, const CFileStream& stream)
{
    if (result.Fault() == ReadFault::ReadFailed)
        return StreamFailure("cannot read", path, stream);
    return {"cannot read", path, result.Text()};
}
