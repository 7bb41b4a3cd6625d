/*
 * Implements the CString operations over one std::string. Null C strings are taken as empty
 * wherever they come in; LoadString and Format measure first and then fill a buffer of the size
 * found, and GetBuffer with ReleaseBuffer let Win32 calls write into the string directly.
 */
#include "CString.h"

#include "CWinApp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text) {
        m_text += text;
    }
    return *this;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

BOOL CString::LoadString(UINT nID)
{
    // A string resource holds at most 65535 characters; LoadStringA says it was
    // cut by filling the buffer up to its last slot, so grow until it does not.
    for (int size = 256; size <= 65536; size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        int length = ::LoadStringA(AfxGetResourceHandle(), nID, buffer.data(), size);
        // A 300-character resource read at 256 comes back as 255 characters, size - 1, so the loop
        // retries at 512, where 300 fits and is kept.
        if (length < size - 1) {
            m_text.assign(buffer.data(), static_cast<size_t>(length > 0 ? length : 0));
            // A length of 0, as for a missing resource, leaves the string empty and returns FALSE.
            return length > 0;
        }
    }
    return TRUE;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf consumes the list it reads, so the measuring pass uses a copy and the original is
    // left for the write.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        m_text.clear();
    } else {
        // One more byte for the terminator vsnprintf writes; the resize then drops it from the
        // string.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
        m_text = std::move(text);
    }
    va_end(args);
}

char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) {
        m_text.resize(static_cast<size_t>(minLength));
    }
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // Without a length the text ends at the first null, as where a Win32 call wrote fewer
        // characters than the buffer holds.
        newLength = static_cast<int>(std::strlen(m_text.c_str()));
    }
    m_text.resize(static_cast<size_t>(newLength));
}

int CString::Compare(const char* text) const
{
    return std::strcmp(m_text.c_str(), text ? text : "");
}

CString operator+(const CString& left, const CString& right)
{
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, const char* right)
{
    CString result(left);
    result += right;
    return result;
}

CString operator+(const char* left, const CString& right)
{
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, char right)
{
    CString result(left);
    result += right;
    return result;
}

bool operator==(const CString& left, const CString& right)
{
    // Compares whole std::strings, embedded nulls included, while the char* overloads stop at the
    // first null through strcmp.
    return left.str() == right.str();
}
bool operator==(const CString& left, const char* right)
{
    return left.Compare(right) == 0;
}
bool operator==(const char* left, const CString& right)
{
    return right.Compare(left) == 0;
}
bool operator!=(const CString& left, const CString& right)
{
    return !(left == right);
}
bool operator!=(const CString& left, const char* right)
{
    return !(left == right);
}
bool operator!=(const char* left, const CString& right)
{
    return !(left == right);
}
bool operator<(const CString& left, const CString& right)
{
    // Byte order: code-page characters above 0x7F sort after all ASCII ones, not alphabetically.
    return left.str() < right.str();
}
