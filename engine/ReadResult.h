#pragma once

// Which check of a reader refused a file. The texts are English, for the
// terminal; the installer's messages do not show them.
enum class ReadFault {
    None,
    ReadFailed,
    UnknownVersion,
    HeadPastEnd,
    DirectoryNotAt288,
    DirectoryPastEnd,
    EntryPastEnd,
    EntryShorterThanPrefix,
    NoPatchSignature,
    SignatureNotTerminated,
    CountPastEnd,
    NamePastEnd,
    CountImplausible,
    PayloadPastEnd,
};

const char* FaultText(ReadFault fault);

// A reader's answer: true when the file passed every check, else the check
// that refused it.
class ReadResult {
public:
    ReadResult(ReadFault fault = ReadFault::None) : m_fault(fault) {}

    explicit operator bool() const { return m_fault == ReadFault::None; }
    ReadFault Fault() const { return m_fault; }
    const char* Text() const { return FaultText(m_fault); }

private:
    ReadFault m_fault;
};
