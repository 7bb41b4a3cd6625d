#include "FileStream.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kStreamBuffer = 64 * 1024;

bool SeekTo(std::FILE* file, std::uint64_t position, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(position), origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), origin) == 0;
#endif
}

std::uint64_t TellOf(std::FILE* file)
{
#ifdef _WIN32
    const long long pos = _ftelli64(file);
#else
    const off_t pos = ftello(file);
#endif
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

// Removing a name never touches what a link points at, and fails on a folder,
// which the exclusive creation then refuses too.
std::FILE* CreateExclusive(const std::string& path)
{
#ifdef _WIN32
    _unlink(path.c_str());
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr)
        _close(fd);
#else
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (fd >= 0 && file == nullptr)
        ::close(fd);
#endif
    if (fd >= 0 && file == nullptr)
        std::remove(path.c_str());
    return file;
}

} // namespace

std::uint32_t LoadU32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void StoreU32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string BytesOfU32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    StoreU32(reinterpret_cast<std::uint8_t*>(bytes.data()), value);
    return bytes;
}

CFileStream::CFileStream(std::FILE* file)
{
    Adopt(file);
}

CFileStream::~CFileStream()
{
    Close();
}

bool CFileStream::Open(const std::string& path, const char* mode)
{
    Close();
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr)
        return false;
    Buffer(file);
    Adopt(file);
    return true;
}

bool CFileStream::Create(const std::string& path)
{
    Close();
    std::FILE* file = CreateExclusive(path);
    if (file == nullptr)
        return false;
    Buffer(file);
    Adopt(file);
    return true;
}

// Asked for a size alone, glibc keeps a disk block (4 KiB): misaligned small
// writes that cost about a tenth of the rewrite's time.
void CFileStream::Buffer(std::FILE* file)
{
    m_buffer.reset(new char[kStreamBuffer]);
    std::setvbuf(file, m_buffer.get(), _IOFBF, kStreamBuffer);
}

void CFileStream::Adopt(std::FILE* file)
{
    m_file = file;
    m_size = 0;
    if (file != nullptr && SeekTo(file, 0, SEEK_END))
        m_size = TellOf(file);
    m_pos = kUnknown;
    Seek(0);
}

bool CFileStream::Close()
{
    if (m_file == nullptr)
        return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

bool CFileStream::Seek(std::uint64_t position)
{
    if (position == m_pos)
        return true; // saves the stream from dropping its buffer
    if (m_file == nullptr || !SeekTo(m_file, position, SEEK_SET)) {
        m_pos = kUnknown;
        return false;
    }
    m_pos = position;
    return true;
}

bool CFileStream::Read(void* data, std::size_t count)
{
    if (m_file == nullptr)
        return false;
    if (count == 0)
        return true;
    if (std::fread(data, 1, count, m_file) != count) {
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
    value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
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
    if (m_file == nullptr)
        return false;
    if (count == 0)
        return true;
    if (std::fwrite(data, 1, count, m_file) != count) {
        m_pos = kUnknown;
        return false;
    }
    m_pos += count;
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
    if (m_file == nullptr || std::fflush(m_file) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(m_file)) == 0;
#else
    return fsync(fileno(m_file)) == 0;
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
    if (::fstat(fileno(source.m_file), &info) != 0)
        return false;
    const int fd = fileno(m_file);
    // Only root may give a file away; anyone else's new archive stays theirs.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM)
        return false;
    return ::fchmod(fd, info.st_mode & 07777) == 0;
#endif
}
