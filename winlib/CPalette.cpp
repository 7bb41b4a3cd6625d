/*
 * Wraps a palette handle for the library's GDI object map and creates palettes through GDI.
 * FromHandle reuses a CPalette already bound to the handle, the permanent one first, and otherwise
 * makes a temporary one that the thread state frees when its message scope ends.
 */
#include "CPalette.h"

#include "CDC.h"
#include "CHandleBinding.h"
#include "CThreadState.h"

IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

using GdiObjectBinding = CHandleBinding<&CThreadState::m_gdiObjects, &CGdiObject::m_hObject>;

} // namespace

CPalette* CPalette::FromHandle(HPALETTE hPalette)
{
    CThreadState* state = ThreadState();
    if (!hPalette || !state) {
        return nullptr;
    }
    // One GDI map serves every kind: a temporary made by CGdiObject::FromHandle
    // for this handle is not a CPalette, so a palette one replaces it.
    for (CGdiObject* found :
         {state->m_gdiObjects.LookupPermanent(hPalette), state->m_gdiObjects.LookupTemporary(hPalette)}) {
        if (found && found->IsKindOf(RUNTIME_CLASS(CPalette))) {
            return static_cast<CPalette*>(found);
        }
    }
    // Bound like any GDI temporary, so it lives only until the thread's temporaries are next
    // freed; the returned pointer is not for keeping.
    CPalette* palette = new CPalette;
    palette->m_hObject = hPalette;
    GdiObjectBinding::EnterTemporary(*state, palette);
    return palette;
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lpLogPalette)
{
    return Attach(::CreatePalette(lpLogPalette));
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC)
{
    return Attach(::CreateHalftonePalette(pDC ? pDC->m_hDC : nullptr));
}

int CPalette::GetEntryCount() const
{
    WORD count = 0;
    // GetObject on a palette handle writes its entry count as one WORD; a null handle or a failed
    // call gives 0.
    if (!m_hObject || ::GetObjectA(m_hObject, sizeof(count), &count) == 0) {
        return 0;
    }
    return count;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const
{
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
}
