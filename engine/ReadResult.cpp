/*
 * Gives each ReadFault the English text ReadResult::Text returns, for the terminal.
 */
#include "ReadResult.h"

const char* FaultText(ReadFault fault)
{
    switch (fault) {
    case ReadFault::None:
        return "no fault";
    case ReadFault::ReadFailed:
        return "read failed";
    case ReadFault::UnknownVersion:
        return "version neither MMVI nor MMVIII";
    case ReadFault::HeadPastEnd:
        return "head past the end of the file";
    case ReadFault::DirectoryNotAt288:
        return "directory not at 288";
    case ReadFault::DirectoryPastEnd:
        return "directory past the end of the file";
    case ReadFault::EntryPastEnd:
        return "entry past the end of the file";
    case ReadFault::EntryShorterThanPrefix:
        return "entry shorter than its prefix";
    case ReadFault::NoPatchSignature:
        return "no patch signature";
    case ReadFault::SignatureNotTerminated:
        return "signature not terminated";
    case ReadFault::CountPastEnd:
        return "count past the end of the file";
    case ReadFault::NamePastEnd:
        return "name past the end of the file";
    case ReadFault::CountImplausible:
        return "entry count implausible";
    case ReadFault::PayloadPastEnd:
        return "payload past the end of the file";
    }
    // Reached only by a value outside the listed enumerators, such as an integer cast to
    // ReadFault.
    return "unknown fault";
}
