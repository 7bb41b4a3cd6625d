#pragma once

#include "CObject.h"

#include <unordered_map>

// A map from pointers to pointers, owning neither. The block size (how many
// entries the pool grows by) is recorded only: the hash map underneath
// allocates for itself.
class CMapPtrToPtr : public CObject {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10);

    BOOL Lookup(void* key, void*& rValue) const;
    void SetAt(void* key, void* newValue);
    void*& operator[](void* key);
    BOOL RemoveKey(void* key);
    void RemoveAll();
    INT_PTR GetCount() const;
    BOOL IsEmpty() const;
    INT_PTR GetBlockSize() const { return m_nBlockSize; }

private:
    std::unordered_map<void*, void*> m_map;
    INT_PTR m_nBlockSize;
};
