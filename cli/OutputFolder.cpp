/*
 * Checks, before a command reads anything, that the folder an output path names exists, reporting
 * the failure with advice when it does not.
 */
#include "OutputFolder.h"

#include "CommandFailure.h"
#include "PathText.h"
#include "TerminalText.h"

#include <filesystem>
#include <system_error>

bool OutputFolderExists(const std::string& output)
{
    const std::filesystem::path folder = PathOf(output).parent_path();
    std::error_code error;
    // A bare file name has an empty parent, meaning the current folder. An error from is_directory
    // makes it return false, so that counts as missing.
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return true;
    const std::string shown = TerminalText(NarrowPath(folder), {output});
    ReportFailure("cannot write \"" + TerminalText(output, {output}) + "\": there is no folder \"" + shown +
                      "\"; make it first, or give -o a path in an existing folder",
                  output);
    return false;
}
