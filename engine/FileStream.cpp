#include "FileStream.h"

#include "FileCalls.h"
#include "Utf16.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#endif

namespace {

// Measured: 256 KiB and 1 MiB buffers made the rewrite slower, not faster.
constexpr std::size_t kStreamBuffer = 64 * 1024;
constexpr std::size_t kSkippingBuffer = 4 * 1024;
#ifdef __linux__
// The disk is asked to take written bytes in pieces of this size while the
// writing goes on, so that the final flush waits for the last piece only.
// Measured: 2 and 4 MiB cost more calls than they save, 32 MiB waits too long.
constexpr std::uint64_t kWriteBackStep = 8 << 20;
#endif

bool SeekTo(std::FILE* file, std::uint64_t position, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(position), origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), origin) == 0;
#endif
}

// False when the system cannot tell: a position it fails to give is no 0.
bool TellOf(std::FILE* file, std::uint64_t& position)
{
#ifdef _WIN32
    const long long pos = _ftelli64(file);
#else
    const off_t pos = ftello(file);
#endif
    if (pos < 0)
        return false;
    position = static_cast<std::uint64_t>(pos);
    return true;
}

// On Windows every path reaches the C runtime's wide calls: its narrow ones
// read the code page, which cannot hold every name.
std::FILE* OpenPath(const std::string& path, const char* mode)
{
#ifdef _WIN32
    return _wfopen(WideOfUtf8(path).c_str(), WideOfUtf8(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

int UnlinkPath(const std::string& path)
{
#ifdef _WIN32
    return _wunlink(WideOfUtf8(path).c_str());
#else
    return ::unlink(path.c_str());
#endif
}

// Removing a name never touches what a link points at, and fails on a folder,
// which the exclusive creation then refuses too.
std::FILE* CreateExclusive(const std::string& path)
{
#ifdef _WIN32
    UnlinkPath(path);
    const int fd = _wopen(WideOfUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr)
        _close(fd);
#else
    UnlinkPath(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr)
        ::close(fd);
#endif
    if (fd >= 0 && file == nullptr)
        UnlinkPath(path);
    return file;
}

} // namespace

CFileStream::CFileStream(std::FILE* file)
{
    if (!Adopt(file))
        Break(errno); // no size to trust: nothing is read or written through it
}

CFileStream::~CFileStream()
{
    Close();
}

bool CFileStream::Open(const std::string& path, const char* mode, Reading reading)
{
    Close();
    errno = 0;
    return Opened(CFileCalls::Allowed("open") ? OpenPath(path, mode) : nullptr, reading);
}

bool CFileStream::Create(const std::string& path)
{
    Close();
    errno = 0;
    std::FILE* file = CFileCalls::Allowed("create") ? CreateExclusive(path) : nullptr;
    if (Opened(file))
        return true;
    if (file != nullptr) // made, but unusable: nothing is left of it
        std::remove(path.c_str());
    return false;
}

bool CFileStream::Remove(const std::string& path)
{
    if (!CFileCalls::Allowed("remove"))
        return false;
    return UnlinkPath(path) == 0;
}

// `file` is what an open call returned: null leaves its errno as the reason.
bool CFileStream::Opened(std::FILE* file, Reading reading)
{
    if (file == nullptr) {
        NoteError(errno);
        return false;
    }
    m_error = 0;
    m_broken = false;
    Buffer(file, reading);
    if (Adopt(file))
        return true;
    // A file whose size the system fails to give is no empty file: a copy of
    // it would copy nothing and count as done.
    NoteError(errno != 0 ? errno : EIO);
    std::fclose(m_file);
    m_file = nullptr;
    return false;
}

// Asked for a size alone, glibc keeps a disk block (4 KiB): misaligned small
// writes that cost about a tenth of the rewrite's time. A skipping reader
// keeps the disk block: the check of the benchmark's patch then reads 1 MiB
// of it, not 17 MiB; large reads bypass the buffer either way.
void CFileStream::Buffer(std::FILE* file, Reading reading)
{
    const std::size_t size = reading == Reading::Skipping ? kSkippingBuffer : kStreamBuffer;
    m_buffer.reset(new char[size]);
    std::setvbuf(file, m_buffer.get(), _IOFBF, size);
}

bool CFileStream::Adopt(std::FILE* file)
{
    m_file = file;
    m_size = 0;
    m_pos = kUnknown;
    m_seekPending = false;
    m_writeBackFrom = 0;
    if (file == nullptr)
        return true;
    errno = 0;
    if (!CFileCalls::Allowed("seek") || !SeekTo(file, 0, SEEK_END) || !TellOf(file, m_size))
        return false;
    Seek(0);
    return true;
}

bool CFileStream::Close()
{
    if (m_file == nullptr)
        return true;
    const bool allowed = CFileCalls::Allowed("close");
    if (!allowed || std::fclose(m_file) != 0)
        Break(errno);
    if (!allowed)
        std::fclose(m_file);
    m_file = nullptr;
    return !m_broken;
}

// The stream itself is moved by the next read or write: a buffered stream
// fills its buffer when it is moved, which a copy in the kernel would waste.
bool CFileStream::Seek(std::uint64_t position)
{
    if (m_file == nullptr) {
        m_pos = kUnknown;
        return false;
    }
    if (position != m_pos) {
        m_pos = position;
        m_seekPending = true;
    }
    return true;
}

bool CFileStream::Settle()
{
    if (!m_seekPending)
        return m_pos != kUnknown;
    m_seekPending = false;
    if (m_pos == kUnknown || !SeekTo(m_file, m_pos, SEEK_SET)) {
        m_pos = kUnknown;
        return false;
    }
    return true;
}

bool CFileStream::Read(void* data, std::size_t count)
{
    if (m_file == nullptr)
        return false;
    if (count == 0)
        return true;
    if (!Settle())
        return false;
    if (!CFileCalls::Allowed("read")) {
        NoteError(errno);
        m_pos = kUnknown;
        return false;
    }
    if (std::fread(data, 1, count, m_file) != count) {
        NoteError(std::ferror(m_file) ? errno : kEndedEarly);
        m_pos = kUnknown;
        return false;
    }
    m_pos += count;
    return true;
}

bool CFileStream::ReadU8(std::uint8_t& value)
{
    return Read(&value, 1);
}

bool CFileStream::ReadU16(std::uint16_t& value)
{
    std::uint8_t bytes[2];
    if (!Read(bytes, 2))
        return false;
    value = LoadU16(bytes);
    return true;
}

bool CFileStream::ReadU32(std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!Read(bytes, 4))
        return false;
    value = LoadU32(bytes);
    return true;
}

bool CFileStream::Write(const void* data, std::size_t count)
{
    if (m_file == nullptr || m_broken)
        return false;
    if (count == 0)
        return true;
    if (!Settle())
        return false;
    if (!CFileCalls::Allowed("write") || std::fwrite(data, 1, count, m_file) != count) {
        Break(errno);
        m_pos = kUnknown;
        return false;
    }
    m_pos += count;
    StartWriteBack();
    return true;
}

bool CFileStream::WriteU32(std::uint32_t value)
{
    std::uint8_t bytes[4];
    StoreU32(bytes, value);
    return Write(bytes, 4);
}

bool CFileStream::Commit()
{
    if (m_file == nullptr || m_broken)
        return false;
#ifdef _WIN32
    const bool ok = Flush() && CFileCalls::Allowed("sync") && _commit(_fileno(m_file)) == 0;
#else
    const bool ok = Flush() && CFileCalls::Allowed("sync") && fsync(fileno(m_file)) == 0;
#endif
    if (!ok)
        return Break(errno);
    CFileCalls::FileSynced(fileno(m_file));
    return true;
}

// A stream whose flush failed may have dropped what it held, and a later
// write would land at the wrong offset: the stream is broken for good.
bool CFileStream::Flush()
{
    return (CFileCalls::Allowed("flush") && std::fflush(m_file) == 0) || Break(errno);
}

bool CFileStream::Break(int error)
{
    if (!m_broken) {
        m_error = error != 0 ? error : EIO;
#ifdef _WIN32
        // The C library's errno is a guess at the system's error (a full disk
        // reads "Invalid argument" under Wine); the system's own is kept.
        m_systemError = _doserrno;
#endif
    }
    m_broken = true;
    return false;
}

// The C library's texts: English, as the program never sets a locale.
std::string CFileStream::ErrorText() const
{
    if (m_error == kEndedEarly)
        return "the file ended early";
    if (m_broken && m_systemError != 0 && s_systemText != nullptr)
        return s_systemText(m_systemError);
    return m_error != 0 ? std::strerror(m_error) : "";
}

// Bytes still in the stream's buffer are not the kernel's yet: the range
// ends a buffer before the position, on a whole step.
void CFileStream::StartWriteBack()
{
#ifdef __linux__
    if (m_pos == kUnknown || m_pos < m_writeBackFrom + kWriteBackStep + kStreamBuffer)
        return;
    const std::uint64_t end = (m_pos - kStreamBuffer) / kWriteBackStep * kWriteBackStep;
    // Advice only: a file system that cannot take it loses nothing.
    ::sync_file_range(fileno(m_file), static_cast<off_t>(m_writeBackFrom), static_cast<off_t>(end - m_writeBackFrom),
                      SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = end;
#endif
}

void CFileStream::CopyInKernel(CFileStream& from, std::uint64_t& count)
{
#ifdef __linux__
    if (!s_kernelCopy || count == 0 || m_file == nullptr || from.m_file == nullptr || m_broken || m_pos == kUnknown ||
        from.m_pos == kUnknown || !Flush())
        return;
    // Explicit offsets leave both descriptors' own positions alone: the
    // streams follow at their next read or write.
    off_t in = static_cast<off_t>(from.m_pos);
    off_t out = static_cast<off_t>(m_pos);
    // A write-back step at a time, so that the disk takes the bytes while the
    // copy goes on.
    std::uint64_t moved = 0;
    while (moved < count) {
        const ssize_t got =
            CFileCalls::Allowed("copy")
                ? ::copy_file_range(fileno(from.m_file), &in, fileno(m_file), &out,
                                    static_cast<std::size_t>(std::min(count - moved, kWriteBackStep)), 0)
                : -1;
        // Other file systems (EXDEV), old kernels (ENOSYS), files the call does
        // not take (EINVAL): the buffered copy does it. Any other error is the
        // disk's, and breaks the stream. A source that ends early (0) is left
        // to the buffered copy to find.
        if (got < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            Break(errno);
        if (got <= 0)
            break;
        moved += static_cast<std::uint64_t>(got);
        m_pos += static_cast<std::uint64_t>(got);
        StartWriteBack();
    }
    if (moved > 0) {
        count -= moved;
        from.m_pos += moved;
        from.m_seekPending = true;
        m_seekPending = true;
    }
#else
    (void)from;
    (void)count;
#endif
}

bool CFileStream::TakeOwnerAndModeOf(const CFileStream& source)
{
    if (m_file == nullptr || source.m_file == nullptr)
        return false;
#ifdef _WIN32
    return true;
#else
    struct stat info;
    if (!CFileCalls::Allowed("chmod") || ::fstat(fileno(source.m_file), &info) != 0)
        return false;
    const int fd = fileno(m_file);
    // Only root may give a file away; anyone else's new archive stays theirs.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM)
        return false;
    return ::fchmod(fd, info.st_mode & 07777) == 0;
#endif
}
