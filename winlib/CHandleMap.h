/*
 * Keeps two separate hash maps from handles to wrapper objects, one for permanent owners and one
 * for temporaries, so lookups can prefer the owner. The maps never own or delete the objects they
 * name.
 */
#pragma once

// Inside the library only.

#include <unordered_map>

// Handle -> object, for the permanent objects (attached by their owners) and
// the temporary ones (made by FromHandle).
template <class Handle, class Object>
class CHandleMap {
public:
    using HandleType = Handle;
    using ObjectType = Object;

    Object* LookupPermanent(Handle h) const { return Find(m_permanent, h); }
    Object* LookupTemporary(Handle h) const { return Find(m_temporary, h); }
    // Overwrites an existing entry for the handle, which is how a non-exclusive Attach takes a
    // handle over from an earlier holder.
    void SetPermanent(Handle h, Object* object) { m_permanent[h] = object; }
    void SetTemporary(Handle h, Object* object) { m_temporary[h] = object; }
    void RemovePermanent(Handle h, const Object* object) { Erase(m_permanent, h, object); }
    void RemoveTemporary(Handle h, const Object* object) { Erase(m_temporary, h, object); }

private:
    using Map = std::unordered_map<Handle, Object*>;
    static Object* Find(const Map& map, Handle h)
    {
        auto it = map.find(h);
        // An unknown handle gives null.
        return it == map.end() ? nullptr : it->second;
    }
    static void Erase(Map& map, Handle h, const Object* object)
    {
        auto it = map.find(h);
        // Erases only while the entry still names this object, so a displaced object that detaches
        // later leaves the new holder's entry in place.
        if (it != map.end() && it->second == object) {
            map.erase(it);
        }
    }

    Map m_permanent;
    Map m_temporary;
};
