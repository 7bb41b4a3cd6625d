/*
 * Forwards each operation to an unordered_map; keys and values are never owned or freed, and the
 * block size is kept only for GetBlockSize.
 */
#include "CMapPtrToPtr.h"

IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)

CMapPtrToPtr::CMapPtrToPtr(INT_PTR nBlockSize) : m_nBlockSize(nBlockSize) {}

BOOL CMapPtrToPtr::Lookup(void* key, void*& rValue) const
{
    auto it = m_map.find(key);
    if (it == m_map.end()) {
        return FALSE;
    }
    // On a miss, rValue is left as the caller had it.
    rValue = it->second;
    return TRUE;
}

void CMapPtrToPtr::SetAt(void* key, void* newValue)
{
    m_map[key] = newValue;
}

void*& CMapPtrToPtr::operator[](void* key)
{
    // A missing key is inserted with a null value, so even reading through the reference adds the
    // key.
    return m_map[key];
}

BOOL CMapPtrToPtr::RemoveKey(void* key)
{
    return m_map.erase(key) != 0;
}

void CMapPtrToPtr::RemoveAll()
{
    m_map.clear();
}

INT_PTR CMapPtrToPtr::GetCount() const
{
    return static_cast<INT_PTR>(m_map.size());
}

BOOL CMapPtrToPtr::IsEmpty() const
{
    return m_map.empty();
}
